// qkvtbom-bom: BOM analysis at a date, on either driver.
//
//   qkvtbom-bom [-S server] [-U login] -d company explode ITEM --date yyyymmdd [--qty N]
//   qkvtbom-bom [-S server] [-U login] -d company where-used COMPONENT --date yyyymmdd
//   qkvtbom-bom [-S server] [-U login] -d company usage ITEM --date yyyymmdd --qty N [--bonded-only]
//   with [-t seconds] [-l seconds] [-N off|request|require] [-C]
//
// Server, login, password and connection options as qkvtbom-sql takes them. Output: a header
// line of column names, then one tab-separated line a row; the quantity is
// the last column (explode: for N units, N being the standard batch unless
// given; where-used: the component per unit of that item; usage: the total
// for N units). A tab, line break or backslash inside a value is written
// \t, \n, \r or \\. Cut branches (a cycle, the depth limit) are noted on
// stderr. An unknown item, a bad date or a failing statement prints the
// reason on stderr and exits with 1; a bad command line exits with 2.

#include "analysis/AnalysisError.h"
#include "analysis/AnalysisStatements.h"
#include "analysis/AnalysisTables.h"
#include "analysis/BomAnalysis.h"
#include "data/Connection.h"
#include "data/ConnectionSettings.h"
#include "data/CoreDumps.h"
#include "data/DataError.h"
#include "data/ResultSet.h"
#include "LoginCommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace {

void appendEscaped(std::string &out, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    for (char c : utf8) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
}

void print(const data::ResultSet &table)
{
    std::string out;
    for (int c = 0; c < table.columnCount(); ++c) {
        if (c)
            out += '\t';
        appendEscaped(out, table.columns()[std::size_t(c)].name);
    }
    out += '\n';
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            if (c)
                out += '\t';
            appendEscaped(out, table.text(r, c));
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void noteCuts(analysis::Marks marks)
{
    if (marks & analysis::Cycle)
        std::fprintf(stderr, "qkvtbom-bom: note: a cycle was found; the repeated item is marked and its branch stops there\n");
    if (marks & analysis::DepthLimit)
        std::fprintf(stderr, "qkvtbom-bom: note: the BOM goes deeper than %d levels; the rows at the limit are marked\n",
                     analysis::MaxLevels);
}

} // namespace

int main(int argc, char **argv)
{
    data::disableCoreDumps();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("qkvtbom"));
    QCoreApplication::setApplicationName(QStringLiteral("qkvtbom"));

    tools::LoginCommandLine line(
        "qkvtbom-bom",
        "usage: qkvtbom-bom [-S server] [-U login] -d company explode ITEM --date yyyymmdd [--qty N]\n"
        "       qkvtbom-bom [-S server] [-U login] -d company where-used COMPONENT --date yyyymmdd\n"
        "       qkvtbom-bom [-S server] [-U login] -d company usage ITEM --date yyyymmdd --qty N [--bonded-only]\n"
        "                   [-t query seconds] [-l login seconds] [-N off|request|require] [-C]\n",
        "Seconds the statement may take (0, the default: no limit).");
    using tools::option;
    const QCommandLineOption databaseOption = option({QStringLiteral("d")}, "Company database (A01, Vostra).", "company");
    const QCommandLineOption dateOption = option({QStringLiteral("date")}, "The date, yyyymmdd.", "yyyymmdd");
    const QCommandLineOption quantityOption =
        option({QStringLiteral("qty")}, "Units to produce (explode: the standard batch by default).", "N");
    const QCommandLineOption bondedOption =
        option({QStringLiteral("bonded-only")}, "usage: only bonded materials (flag Y, any case).");
    QCommandLineParser &parser = line.parser;
    parser.addOptions({line.server, line.login, databaseOption, dateOption, quantityOption, bondedOption,
                       line.queryTimeout, line.loginTimeout, line.encrypt, line.trust, line.password, line.help});
    if (const std::optional<int> done = line.parse(QCoreApplication::arguments()))
        return *done;

    const QStringList words = parser.positionalArguments();
    const QString command = words.value(0);
    if (command != QLatin1String("explode") && command != QLatin1String("where-used")
        && command != QLatin1String("usage"))
        return line.usage(QStringLiteral("give one of explode, where-used, usage"));
    // Not echoed: a stray word may be a password typed in the wrong place.
    if (words.size() != 2)
        return line.usage(QStringLiteral("%1 takes exactly one item number").arg(command));
    const QString &item = words.at(1);
    if (!parser.isSet(dateOption))
        return line.usage(QStringLiteral("--date is required"));
    if (command == QLatin1String("usage") && !parser.isSet(quantityOption))
        return line.usage(QStringLiteral("usage needs --qty"));
    if (command == QLatin1String("where-used") && parser.isSet(quantityOption))
        return line.usage(QStringLiteral("where-used takes no --qty"));
    if (parser.isSet(bondedOption) && command != QLatin1String("usage"))
        return line.usage(QStringLiteral("--bonded-only belongs to usage"));
    if (!parser.isSet(databaseOption))
        return line.usage(QStringLiteral("-d is required"));
    data::ConnectionOptions options = data::SettingsStore::loadOptions();
    if (const std::optional<int> done = line.readTimeouts(&options))
        return *done;
    if (const std::optional<int> done = line.readEncryption(&options))
        return *done;

    const QString date = parser.value(dateOption);
    double quantity = 0;
    try {
        analysis::checkDate(date);
        if (parser.isSet(quantityOption))
            quantity = analysis::parseAmount(parser.value(quantityOption));
    } catch (const analysis::AnalysisError &e) {
        std::fprintf(stderr, "qkvtbom-bom: %s\n", e.message().toUtf8().constData());
        return 1;
    }

    data::ConnectionSettings settings;
    if (const std::optional<int> done = line.readLogin(&settings))
        return *done;
    data::Connection connection;
    tools::prepareConnection(connection, settings, parser.value(databaseOption), options);

    try {
        connection.open();
        if (command == QLatin1String("where-used")) {
            const analysis::WhereUsed result = analysis::whereUsed(connection, item, date);
            print(*analysis::whereUsedTable(result));
            noteCuts(result.marks);
        } else {
            const analysis::Explosion tree = analysis::explode(connection, item, date);
            if (!parser.isSet(quantityOption))
                quantity = tree.topBatchDivisor();
            if (command == QLatin1String("explode")) {
                print(*analysis::explosionTable(tree, quantity));
                noteCuts(tree.marks);
            } else {
                const analysis::Usage sums = analysis::buildUsage(tree);
                print(*analysis::usageTable(sums, quantity, parser.isSet(bondedOption)));
                noteCuts(sums.incomplete);
            }
        }
    } catch (const analysis::AnalysisError &e) {
        std::fprintf(stderr, "qkvtbom-bom: %s\n", e.message().toUtf8().constData());
        return 1;
    } catch (const data::DataError &e) {
        tools::printDataError(e);
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qkvtbom-bom: %s\n", e.what());
        return 1;
    }
    return 0;
}
