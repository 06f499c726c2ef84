// qkvtbom-sql: runs T-SQL batches through the program's data-access layer,
// on either driver, with sqlcmd's command line and output conventions.
//
//   qkvtbom-sql [-S server] [-U login] [-d database] (-Q "batch" | -i file)
//               [-s separator] [-t query seconds] [-l login seconds] [-o file]
//               [-N off|request|require] [-C]
//
// -S is a Data Source as in DbServer: a folder means the embedded engine (no
// login or password), anything else a SQL Server. Without -S the
// server and login come from the program's settings file. The password of
// a SQL Server login is taken from SQLCMDPASSWORD or asked for on the
// terminal without echo; it is never printed.
//
// Output: for each result a header line of column names, one line a row
// (fields joined by the separator, a tab by default; null as NULL), then
// "(N rows affected)"; statements without rows print their count when the
// server gives one. A file given with -i may hold several batches separated
// by lines reading GO. The first failing batch prints
// "Msg N, Level L, State S, Line L" and the message on stderr and ends the
// run with exit code 1.
//
// -o file: a name ending in .xlsx or .csv gets the last result of the run,
// written as the grids export it (streamed row by row, through a temporary
// file renamed into place once every batch has run; nothing on stdout); any
// other name gets the text output above instead of stdout.

#include "data/Connection.h"
#include "data/ConnectionSettings.h"
#include "data/CoreDumps.h"
#include "data/DataError.h"
#include "export/ExportError.h"
#include "export/ResultFile.h"
#include "LoginCommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Rows go to stdout through one large buffer: a result may hold hundreds of
// thousands of rows, and a QString or a stdio call per cell would cost more
// than the database does.
class Output {
public:
    explicit Output(std::FILE *file) : m_file(file) { m_buffer.reserve(Capacity); }
    ~Output() { flush(); }

    void write(const char *data, std::size_t size)
    {
        if (m_buffer.size() + size > Capacity) {
            flush();
            if (size > Capacity) {
                std::fwrite(data, 1, size, m_file);
                return;
            }
        }
        m_buffer.append(data, size);
    }
    void write(std::string_view text) { write(text.data(), text.size()); }
    void put(char c)
    {
        if (m_buffer.size() == Capacity)
            flush();
        m_buffer.push_back(c);
    }
    void flush()
    {
        if (!m_buffer.empty()) {
            std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file);
            m_buffer.clear();
        }
        std::fflush(m_file);
    }

private:
    static constexpr std::size_t Capacity = 1 << 20;
    std::FILE *m_file;
    std::string m_buffer;
};

class PrintSink : public data::ResultSink {
public:
    PrintSink(Output &out, std::string separator) : m_out(out), m_separator(std::move(separator)) {}

    void beginResult(const std::vector<data::ColumnInfo> &columns) override
    {
        m_rows = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i)
                m_out.write(m_separator);
            const QByteArray name = columns[i].name.toUtf8();
            m_out.write(name.constData(), std::size_t(name.size()));
        }
        m_out.put('\n');
    }
    void addRow(const data::CellView *cells, int count) override
    {
        for (int i = 0; i < count; ++i) {
            if (i)
                m_out.write(m_separator);
            if (cells[i].isNull)
                m_out.write("NULL", 4);
            else
                m_out.write(cells[i].data, cells[i].size);
        }
        m_out.put('\n');
        ++m_rows;
    }
    void endResult() override { printCount(m_rows); }
    void rowsAffected(qint64 count) override
    {
        if (count >= 0)
            printCount(count);
    }

private:
    void printCount(qint64 count)
    {
        const std::string line = "(" + std::to_string(count) + " rows affected)\n";
        m_out.write(line);
    }

    Output &m_out;
    std::string m_separator;
    qint64 m_rows = 0;
};

// Batches of a script: lines that read GO (any case, blanks around) end one.
QStringList splitBatches(const QString &script)
{
    static const QRegularExpression go(QStringLiteral("^[ \\t]*[Gg][Oo][ \\t]*$"));
    QStringList batches;
    QStringList current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (go.match(line).hasMatch()) {
            batches.append(current.join(QStringLiteral("\r\n")));
            current.clear();
        } else {
            current.append(line);
        }
    }
    const QString last = current.join(QStringLiteral("\r\n"));
    if (!last.trimmed().isEmpty())
        batches.append(last);
    return batches;
}

void printError(Output &out, const data::DataError &e)
{
    out.flush(); // what came before the error first
    tools::printDataError(e);
}

} // namespace

int main(int argc, char **argv)
{
    data::disableCoreDumps();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("qkvtbom"));
    QCoreApplication::setApplicationName(QStringLiteral("qkvtbom"));

    // sqlcmd's options, one letter each, case counting (-s is not -S).
    tools::LoginCommandLine line("qkvtbom-sql",
                                 "usage: qkvtbom-sql [-S server] [-U login] [-d database] (-Q \"batch\" | -i file)\n"
                                 "                   [-s separator] [-t query seconds] [-l login seconds] [-o file]\n"
                                 "                   [-N off|request|require] [-C]\n"
                                 "       qkvtbom-sql [-S server] [-U login] --save-password\n",
                                 "Seconds a batch may take (0, the default: no limit).");
    using tools::option;
    const QCommandLineOption databaseOption = option({QStringLiteral("d")}, "Database to start in.", "database");
    const QCommandLineOption batchOption = option({QStringLiteral("Q"), QStringLiteral("q")}, "Batch to run.", "batch");
    const QCommandLineOption inputOption =
        option({QStringLiteral("i")}, "Script to run: batches separated by lines reading GO.", "file");
    const QCommandLineOption separatorOption =
        option({QStringLiteral("s")}, "Column separator (\\t for a tab, the default).", "separator");
    const QCommandLineOption savePasswordOption =
        option({QStringLiteral("save-password")}, "Put the password (asked for, or SQLCMDPASSWORD) into the system "
                                                  "keyring, where the program reads it at start-up.");
    const QCommandLineOption outputOption =
        option({QStringLiteral("o")}, "Output file: .xlsx or .csv for the last result, any other name for the text.",
               "file");
    QCommandLineParser &parser = line.parser;
    parser.addOptions({line.server, line.login, databaseOption, batchOption, inputOption, separatorOption,
                       line.queryTimeout, line.loginTimeout, outputOption, line.encrypt, line.trust,
                       savePasswordOption, line.password, line.help});
    if (const std::optional<int> done = line.parse(QCoreApplication::arguments()))
        return *done;
    // Not echoed: a stray word may be a password typed in the wrong place.
    if (!parser.positionalArguments().isEmpty())
        return line.usage(QStringLiteral("unexpected argument: every value follows its option"));

    const bool haveBatch = parser.isSet(batchOption), savePassword = parser.isSet(savePasswordOption);
    const QString database = parser.value(databaseOption), batchText = parser.value(batchOption),
                  inputFile = parser.value(inputOption);
    std::string separator = "\t";
    if (parser.isSet(separatorOption)) {
        const QString v = parser.value(separatorOption);
        if (v.isEmpty())
            return line.usage(QStringLiteral("-s needs a separator"));
        separator = v == QLatin1String("\\t") ? std::string("\t") : v.toStdString();
    }
    data::ConnectionOptions options = data::SettingsStore::loadOptions();
    if (const std::optional<int> done = line.readTimeouts(&options))
        return *done;
    if (!savePassword && haveBatch == !inputFile.isEmpty())
        return line.usage(QStringLiteral("give either -Q or -i"));
    if (const std::optional<int> done = line.readEncryption(&options))
        return *done;

    QStringList batches;
    if (haveBatch) {
        batches.append(batchText);
    } else if (!savePassword) {
        QFile file(inputFile);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "qkvtbom-sql: cannot open %s: %s\n", inputFile.toLocal8Bit().constData(),
                         file.errorString().toLocal8Bit().constData());
            return 1;
        }
        batches = splitBatches(QString::fromUtf8(file.readAll()));
    }

    data::ConnectionSettings settings;
    if (const std::optional<int> done = line.readLogin(&settings))
        return *done;
    if (savePassword) {
        // Where the program takes the password from at start-up.
        if (data::SettingsStore::isEmbedded(settings.DbServer))
            return line.usage(QStringLiteral("the embedded engine needs no password"));
        QString error;
        const bool saved =
            data::SettingsStore::writePassword(settings.DbServer, settings.DbLogin, settings.DbPassword, &error);
        settings.DbPassword.fill(QLatin1Char('\0'));
        if (!saved) {
            std::fprintf(stderr, "qkvtbom-sql: the keyring did not take the password: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
        std::printf("The password of %s on %s is in the keyring.\n", settings.DbLogin.toLocal8Bit().constData(),
                    settings.DbServer.toLocal8Bit().constData());
        return 0;
    }

    // The text goes to stdout or the -o file; a spreadsheet file gets the last result instead.
    const QString outputFile = parser.value(outputOption);
    const std::optional<exporting::Format> format =
        outputFile.isEmpty() ? std::nullopt : exporting::formatForPath(outputFile);
    std::FILE *textFile = stdout;
    if (!outputFile.isEmpty() && !format) {
        textFile = std::fopen(QFile::encodeName(outputFile).constData(), "wb");
        if (!textFile) {
            std::fprintf(stderr, "qkvtbom-sql: cannot write %s: %s\n", outputFile.toLocal8Bit().constData(),
                         std::strerror(errno));
            return 1;
        }
    }
    Output out(textFile);
    PrintSink printer(out, separator);
    std::unique_ptr<exporting::ResultFile> resultFile;
    if (format)
        resultFile = std::make_unique<exporting::ResultFile>(outputFile, *format);
    data::ResultSink &sink = resultFile ? static_cast<data::ResultSink &>(*resultFile) : printer;
    data::Connection connection;
    tools::prepareConnection(connection, settings, database, options);

    try {
        connection.open();
        for (const QString &batch : std::as_const(batches)) {
            if (batch.trimmed().isEmpty())
                continue;
            connection.execute(batch, sink);
        }
        if (resultFile)
            resultFile->commit();
    } catch (const exporting::ExportError &e) {
        out.flush();
        std::fprintf(stderr, "qkvtbom-sql: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    } catch (const data::DataError &e) {
        printError(out, e);
        return 1;
    } catch (const std::exception &e) {
        out.flush();
        std::fprintf(stderr, "qkvtbom-sql: %s\n", e.what());
        return 1;
    }
    out.flush();
    if (textFile != stdout && std::ferror(textFile)) {
        std::fprintf(stderr, "qkvtbom-sql: cannot write %s\n", outputFile.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
