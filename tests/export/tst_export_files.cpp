// Files made from a result and a column layout, read back by independent
// readers: .xlsx through openpyxl, CSV through Python's csv module, PDF
// through pdftotext. Then what a copy puts on the clipboard, and the
// streaming writer the command-line tool uses.
#include "export/CellText.h"
#include "export/ExportError.h"
#include "export/PrintDocument.h"
#include "export/ResultFile.h"
#include "export/TableExport.h"
#include "support/ReadBack.h"
#include "toolkit/Fixture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

using exporting::Table;

namespace {

const QString Tab = QStringLiteral("a\tb");
const QString Lines = QStringLiteral("一\n二");

// Lines of a BOM: a key with leading zeros, Chinese text, quantities
// (numeric), a null, and values that need quoting.
std::unique_ptr<data::ResultSet> lines()
{
    return fixture::result(
        {QStringLiteral("MG002"), QStringLiteral("MD002"), QStringLiteral("#MG003"), QStringLiteral("MG008")},
        {{QStringLiteral("0012"), QStringLiteral("電源供應器"), QStringLiteral("1.5"), Tab},
         {QStringLiteral("M-1002"), QStringLiteral("螺絲, 不鏽鋼"), QStringLiteral("-3"), Lines},
         {QStringLiteral("M-1003"), QString(), QString(), QStringLiteral("說 \"甲\"")}});
}

// The grid's view of them: screen order, titles, widths, and a column
// without a field in this result.
Table table(const data::ResultSet &result)
{
    Table t;
    t.result = &result;
    t.columns = {{QStringLiteral("元件品號"), 0, 80},
                 {QStringLiteral("實用數量"), 2, 120},
                 {QStringLiteral("品名"), 1, 150},
                 {QStringLiteral("單位"), -1, 50},
                 {QString(), 3, 200}}; // no title: the field's name
    return t;
}

exporting::Heading bomHeading()
{
    return {QStringLiteral("保稅 BOM"), QStringLiteral("鴻翔電子"),
            {{QStringLiteral("主件品號"), QStringLiteral("HXT-R4415")},
             {QStringLiteral("品名"), QStringLiteral("無線路由器")},
             {QStringLiteral("標準批量"), QStringLiteral("100")}}};
}

using testsupport::pdfText;
using testsupport::readBack;

QJsonValue value(const QJsonObject &sheet, int row, int column)
{
    return sheet[u"rows"].toArray()[row].toArray()[column].toObject()[u"v"];
}

QString type(const QJsonObject &sheet, int row, int column)
{
    return sheet[u"rows"].toArray()[row].toArray()[column].toObject()[u"t"].toString();
}

QStringList rowOf(const QJsonObject &csv, int row)
{
    QStringList out;
    for (const QJsonValue &v : csv[u"rows"].toArray()[row].toArray())
        out << v.toString();
    return out;
}

QStringList files(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

QFont cjkFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Sans CJK TC")});
    return f;
}

// A result of n numbered rows.
std::unique_ptr<data::ResultSet> many(int n)
{
    return fixture::numbered(n);
}

} // namespace

class ExportTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void xlsxReadsBackWithTypesAndLayout()
    {
        const auto result = lines();
        const QString path = m_dir.filePath(QStringLiteral("lines.xlsx"));
        QVERIFY(exporting::exportTable(table(*result), path, exporting::Format::Xlsx));
        const QJsonObject sheet = readBack(QStringLiteral("xlsx"), path);
        QVERIFY2(!sheet.isEmpty(), "openpyxl could not read the file");

        QCOMPARE(sheet[u"freeze"].toString(), QStringLiteral("A2"));
        QCOMPARE(sheet[u"fonts"].toArray(), QJsonArray{QStringLiteral("新細明體")});
        const QStringList titles = {QStringLiteral("元件品號"), QStringLiteral("實用數量"), QStringLiteral("品名"),
                                    QStringLiteral("單位"), QStringLiteral("MG008")};
        for (int c = 0; c < titles.size(); ++c) {
            QCOMPARE(value(sheet, 0, c).toString(), titles[c]);
            QVERIFY(sheet[u"rows"].toArray()[0].toArray()[c].toObject()[u"b"].toBool());
        }
        // Keys stay text with their zeros; quantities are numbers.
        QCOMPARE(value(sheet, 1, 0).toString(), QStringLiteral("0012"));
        QCOMPARE(type(sheet, 1, 0), QStringLiteral("s"));
        QCOMPARE(value(sheet, 1, 1).toDouble(), 1.5);
        QCOMPARE(type(sheet, 1, 1), QStringLiteral("n"));
        QCOMPARE(value(sheet, 2, 1).toDouble(), -3.0);
        QCOMPARE(value(sheet, 1, 2).toString(), QStringLiteral("電源供應器"));
        QCOMPARE(value(sheet, 1, 4).toString(), Tab);
        QCOMPARE(value(sheet, 2, 4).toString(), Lines);
        QVERIFY(value(sheet, 1, 3).isNull()); // the column without a field
        QVERIFY(value(sheet, 3, 1).isNull()); // a null
        QVERIFY(value(sheet, 3, 2).isNull());
        QCOMPARE(sheet[u"rows"].toArray().size(), 4);
        // Widths in pixels as the grid shows them: wider on screen, wider in the sheet.
        const QJsonObject widths = sheet[u"widths"].toObject();
        QVERIFY(widths[u"A"].toDouble() > 0);
        QVERIFY(widths[u"A"].toDouble() < widths[u"B"].toDouble());
        QVERIFY(widths[u"C"].toDouble() < widths[u"E"].toDouble());
    }

    void csvReadsBackWithMarkAndLineEnds()
    {
        const auto result = lines();
        const QString path = m_dir.filePath(QStringLiteral("lines.csv"));
        QVERIFY(exporting::exportTable(table(*result), path, exporting::Format::Csv));
        const QJsonObject csv = readBack(QStringLiteral("csv"), path);
        QVERIFY(csv[u"bom"].toBool());
        QVERIFY(csv[u"crlf"].toBool());
        QCOMPARE(csv[u"loneLf"].toInt(), 1); // the line break inside a value, nothing else
        QCOMPARE(csv[u"rows"].toArray().size(), 4);
        QCOMPARE(rowOf(csv, 0), (QStringList{QStringLiteral("元件品號"), QStringLiteral("實用數量"), QStringLiteral("品名"),
                                             QStringLiteral("單位"), QStringLiteral("MG008")}));
        QCOMPARE(rowOf(csv, 1), (QStringList{QStringLiteral("0012"), QStringLiteral("1.5"), QStringLiteral("電源供應器"),
                                             QString(), Tab}));
        QCOMPARE(rowOf(csv, 2), (QStringList{QStringLiteral("M-1002"), QStringLiteral("-3"), QStringLiteral("螺絲, 不鏽鋼"),
                                             QString(), Lines}));
        QCOMPARE(rowOf(csv, 3)[4], QStringLiteral("說 \"甲\""));
    }

    void documentHasItsFieldsAboveTheLines_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("xlsx") << int(exporting::Format::Xlsx);
        QTest::newRow("csv") << int(exporting::Format::Csv);
    }
    void documentHasItsFieldsAboveTheLines()
    {
        QFETCH(int, format);
        const auto result = lines();
        Table t = table(*result);
        t.heading = bomHeading();
        const bool xlsx = format == int(exporting::Format::Xlsx);
        const QString path = m_dir.filePath(xlsx ? QStringLiteral("bom.xlsx") : QStringLiteral("bom.csv"));
        QVERIFY(exporting::exportTable(t, path, exporting::Format(format)));
        const QJsonObject back = readBack(xlsx ? QStringLiteral("xlsx") : QStringLiteral("csv"), path);
        auto at = [&](int row, int column) {
            if (xlsx)
                return value(back, row, column).toString();
            const QStringList r = rowOf(back, row);
            return column < r.size() ? r[column] : QString();
        };
        // Title; then pairs side by side (five columns: one pair a row); a
        // blank row; the titles; the lines.
        QCOMPARE(at(0, 0), QStringLiteral("保稅 BOM"));
        QCOMPARE(at(1, 0) + u'=' + at(1, 1), QStringLiteral("公司別=鴻翔電子"));
        QCOMPARE(at(2, 0) + u'=' + at(2, 1), QStringLiteral("主件品號=HXT-R4415"));
        QCOMPARE(at(4, 0) + u'=' + at(4, 1), QStringLiteral("標準批量=100"));
        QCOMPARE(at(5, 0), QString());
        QCOMPARE(at(6, 0), QStringLiteral("元件品號"));
        QCOMPARE(at(7, 0), QStringLiteral("0012"));
        QCOMPARE(at(9, 0), QStringLiteral("M-1003"));
        if (xlsx) {
            QCOMPARE(back[u"sheet"].toString(), QStringLiteral("保稅 BOM"));
            QCOMPARE(back[u"freeze"].toString(), QStringLiteral("A8")); // below the titles of the lines
            QCOMPARE(type(back, 4, 1), QStringLiteral("s")); // a header value is text as shown
        }
    }

    void failureAndCancelLeaveTheOldFileWhole()
    {
        const auto result = many(5000);
        Table t;
        t.result = result.get();
        t.columns = {{QStringLiteral("A"), 0, 64}, {QStringLiteral("N"), 1, 64}};
        const QString dir = m_dir.filePath(QStringLiteral("keep"));
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/out.xlsx");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
        old.close();

        for (auto format : {exporting::Format::Xlsx, exporting::Format::Csv}) {
            int calls = 0;
            const bool finished = exporting::exportTable(t, path, format, [&](qint64 done, qint64 total) {
                ++calls;
                return done < total / 2;
            });
            QVERIFY(!finished);
            QVERIFY(calls > 1);
            QCOMPARE(files(dir), QStringList{QStringLiteral("out.xlsx")}); // no partial or temporary file
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("old contents"));
            old.close();
        }

        // A folder that cannot be written: a clear error, nothing touched.
        QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
        const bool root = QFileInfo(dir).isWritable(); // root writes anyway
        if (!root) {
            try {
                exporting::exportTable(t, path, exporting::Format::Csv);
                QFAIL("no error for a folder that cannot be written");
            } catch (const exporting::ExportError &e) {
                QVERIFY2(e.message().contains(QDir::toNativeSeparators(dir)), qPrintable(e.message()));
            }
        }
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        try {
            exporting::exportTable(t, dir + QStringLiteral("/no/such/folder.csv"), exporting::Format::Csv);
            QFAIL("no error for a missing folder");
        } catch (const exporting::ExportError &e) {
            QVERIFY(e.message().startsWith(QStringLiteral("無法在")));
        }
        QVERIFY_THROWS_EXCEPTION(exporting::ExportError, exporting::exportTable(t, dir, exporting::Format::Csv));
        QCOMPARE(files(dir), QStringList{QStringLiteral("out.xlsx")});

        // Replacing works, and keeps the old file's permissions.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));
        QVERIFY(exporting::exportTable(t, path, exporting::Format::Csv));
        QCOMPARE(files(dir), QStringList{QStringLiteral("out.xlsx")});
        QCOMPARE(QFileInfo(path).size() > 5000 * 4, true);
        QVERIFY(!(QFileInfo(path).permissions() & QFile::ReadOther));
    }

    void copiedCells_data()
    {
        QTest::addColumn<QList<QList<int>>>("ranges"); // top, left, bottom, right
        QTest::addColumn<QString>("text");
        QTest::newRow("one cell") << QList<QList<int>>{{0, 0, 0, 0}} << QStringLiteral("元件品號\r\n0012\r\n");
        QTest::newRow("a range, quoted values")
            << QList<QList<int>>{{0, 1, 1, 4}}
            << QStringLiteral("實用數量\t品名\t單位\tMG008\r\n1.5\t電源供應器\t\t\"a\tb\"\r\n-3\t螺絲, 不鏽鋼\t\t\"一\n二\"\r\n");
        QTest::newRow("cells apart make one rectangle")
            << QList<QList<int>>{{0, 0, 0, 0}, {2, 4, 2, 4}}
            << QStringLiteral("元件品號\tMG008\r\n0012\t\r\n\t\"說 \"\"甲\"\"\"\r\n");
        QTest::newRow("whole rows, a quote")
            << QList<QList<int>>{{2, 0, 2, 4}}
            << QStringLiteral("元件品號\t實用數量\t品名\t單位\tMG008\r\nM-1003\t\t\t\t\"說 \"\"甲\"\"\"\r\n");
    }
    void copiedCells()
    {
        QFETCH(QList<QList<int>>, ranges);
        QFETCH(QString, text);
        const auto result = lines();
        std::vector<exporting::CellRange> r;
        for (const QList<int> &q : ranges)
            r.push_back({q[0], q[1], q[2], q[3]});
        QCOMPARE(exporting::copyCells(table(*result), r).text, text);
    }

    void copiedHtmlKeepsKeysAsText()
    {
        const auto result = lines();
        const QString html = exporting::copyCells(table(*result), {{0, 0, 1, 2}}).html;
        QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        QVERIFY(html.contains(QStringLiteral("<tr><th>元件品號</th><th>實用數量</th><th>品名</th></tr>")));
        QVERIFY(html.contains(QStringLiteral("<tr><td class=\"t\">0012</td><td>1.5</td><td class=\"t\">電源供應器</td></tr>")));
        QVERIFY(html.contains(QStringLiteral("td.t{mso-number-format:\"\\@\";}")));
        const QString escaped = exporting::copyCells(table(*result), {{2, 4, 2, 4}}).html;
        QVERIFY(escaped.contains(QStringLiteral("說 &quot;甲&quot;")));
    }

    void pdfHasEveryPartOnEveryPage()
    {
        const auto result = many(120);
        Table t;
        t.result = result.get();
        t.columns = {{QStringLiteral("元件品號"), 0, 100}, {QStringLiteral("實用數量"), 1, 80},
                     {QStringLiteral("備註"), 2, 200}};
        t.heading = bomHeading();
        const QString path = m_dir.filePath(QStringLiteral("bom.pdf"));
        exporting::PrintDocument document(t, cjkFont(), QDate(2024, 3, 9));
        {
            QPdfWriter pdf(path);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setResolution(300);
            QCOMPARE(document.pageCount(QSizeF(pdf.width(), pdf.height()), pdf.logicalDpiY()), 3);
            document.print(pdf);
        }
        const QString first = pdfText(path, 1);
        for (const QString &expected : {QStringLiteral("保稅 BOM"), QStringLiteral("公司別：鴻翔電子"),
                                        QStringLiteral("列印日期：2024/03/09"), QStringLiteral("主件品號："),
                                        QStringLiteral("HXT-R4415"), QStringLiteral("無線路由器"), QStringLiteral("元件品號"),
                                        QStringLiteral("r1 "), QStringLiteral("第 1 頁，共 3 頁")})
            QVERIFY2(first.contains(expected), qPrintable(expected + QStringLiteral(" not on page 1:\n") + first));
        const QString last = pdfText(path, 3);
        for (const QString &expected : {QStringLiteral("保稅 BOM"), QStringLiteral("元件品號"), QStringLiteral("實用數量"),
                                        QStringLiteral("r120"), QStringLiteral("第 3 頁，共 3 頁")})
            QVERIFY2(last.contains(expected), qPrintable(expected + QStringLiteral(" not on page 3:\n") + last));
        QVERIFY(!last.contains(QStringLiteral("主件品號"))); // the fields are on the first page only
        QVERIFY(pdfText(path, 4).startsWith(QStringLiteral("pdftotext failed"))); // three pages, no more
    }

    void resultFileKeepsTheLastResult()
    {
        const QString path = m_dir.filePath(QStringLiteral("last.csv"));
        exporting::ResultFile sink(path, exporting::Format::Csv);
        auto feed = [&](const data::ResultSet &set) {
            sink.beginResult(set.columns());
            for (int r = 0; r < set.rowCount(); ++r) {
                std::vector<data::CellView> cells;
                for (int c = 0; c < set.columnCount(); ++c) {
                    const std::string_view v = set.utf8(r, c);
                    cells.push_back({v.data(), v.size(), set.isNull(r, c)});
                }
                sink.addRow(cells.data(), int(cells.size()));
            }
            sink.endResult();
        };
        feed(*many(3));
        feed(*lines());
        QVERIFY(!QFileInfo::exists(path)); // nothing in place before the commit
        sink.commit();
        const QJsonObject csv = readBack(QStringLiteral("csv"), path);
        QCOMPARE(rowOf(csv, 0), (QStringList{QStringLiteral("MG002"), QStringLiteral("MD002"), QStringLiteral("MG003"),
                                             QStringLiteral("MG008")}));
        QCOMPARE(csv[u"rows"].toArray().size(), 4);
        QCOMPARE(files(m_dir.path()).filter(QStringLiteral("last")), QStringList{QStringLiteral("last.csv")});

        exporting::ResultFile none(m_dir.filePath(QStringLiteral("none.csv")), exporting::Format::Csv);
        none.rowsAffected(3);
        QVERIFY_THROWS_EXCEPTION(exporting::ExportError, none.commit());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(ExportTest)
#include "tst_export_files.moc"
