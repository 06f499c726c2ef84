// Message boxes, the handler guard, fonts and the short date format.
#include "support/RecordingPresenter.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Guard.h"
#include "toolkit/Pictures.h"
#include "toolkit/Style.h"
#include "toolkit/WidgetStyle.h"
#include "data/DataError.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QStyle>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

class TestBasics : public QObject {
    Q_OBJECT
private slots:
    void errorReportFullStop_data();
    void errorReportFullStop();
    void reportsGoToThePresenter();
    void guardReportsAndGoesOn_data();
    void guardReportsAndGoesOn();
    void fontSubstitutes_data();
    void fontSubstitutes();
    void popupFontIsProportional();
    void shortDateFormatSetting();
    void messageBoxFitsCaptionAndText_data();
    void messageBoxFitsCaptionAndText();
    void lazyIconMakesEachPictureOnceWhenAsked();
    // Changes the application's style: the last case.
    void calendarArrowsAreTheToolkitsOwn();
};

void TestBasics::errorReportFullStop_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const auto row = [](const char *name, const QString &text, const QString &shown) {
        QTest::newRow(name) << text << shown;
    };
    row("plain", QStringLiteral("Invalid object name KVTMX"), QStringLiteral("Invalid object name KVTMX."));
    row("full stop", QStringLiteral("Login failed."), QStringLiteral("Login failed."));
    row("blank", QStringLiteral("failed "), QStringLiteral("failed "));
    row("exclamation", QStringLiteral("無法連結!!"), QStringLiteral("無法連結!!"));
    row("parenthesis", QStringLiteral("error (42)"), QStringLiteral("error (42)"));
    row("comma sorts before", QStringLiteral("a,"), QStringLiteral("a,"));
    row("hyphen sorts before", QStringLiteral("a-"), QStringLiteral("a-"));
    row("slash sorts after", QStringLiteral("a/"), QStringLiteral("a/."));
    row("digit", QStringLiteral("line 1"), QStringLiteral("line 1."));
    row("apostrophe", QStringLiteral("near 'x'"), QStringLiteral("near 'x'"));
    row("line break", QStringLiteral("two\nlines\n"), QStringLiteral("two\nlines\n"));
    row("chinese", QStringLiteral("無法連上資料庫"), QStringLiteral("無法連上資料庫."));
    row("ideographic full stop", QStringLiteral("完成。"), QStringLiteral("完成。."));
    row("empty", QString(), QString());
}

void TestBasics::errorReportFullStop()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(toolkit::errorReportText(text), shown);
}

void TestBasics::reportsGoToThePresenter()
{
    RecordingPresenter presenter;
    toolkit::ShowMessage(QStringLiteral("無法連結!!"));
    toolkit::ShowErrorReport(QStringLiteral("boom"));
    presenter.confirmAnswer = false;
    QVERIFY(!toolkit::messagePresenter().confirm(QStringLiteral("Delete record?")));
    using K = RecordingPresenter::Kind;
    const QList<RecordingPresenter::Shown> expected = {
        {K::Message, QStringLiteral("無法連結!!")},
        {K::Error, QStringLiteral("boom.")},
        {K::Confirm, QStringLiteral("Delete record?")},
    };
    QCOMPARE(presenter.shown, expected);
}

void TestBasics::guardReportsAndGoesOn_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("report");
    QTest::newRow("data error") << 0 << QStringLiteral("Invalid column name MX001.");
    QTest::newRow("std exception") << 1 << QStringLiteral("Grid index out of range.");
    QTest::newRow("anything else") << 2 << QStringLiteral("Unknown error.");
    QTest::newRow("nothing thrown") << 3 << QString();
    QTest::newRow("statement time limit")
        << 4 << QStringLiteral("查詢超過時間限制（5 秒），已停止。可以縮小查詢條件，或在連線設定中放寬查詢時限。\n"
                               "詳細訊息：Query timeout expired.");
    QTest::newRow("login time limit")
        << 5 << QStringLiteral("連線逾時：伺服器沒有在連線時限（15 秒）內回應。\n詳細訊息：Login timeout expired (db1)");
    QTest::newRow("time-out of no known limit") << 6 << QStringLiteral("Query timeout expired.");
}

void TestBasics::guardReportsAndGoesOn()
{
    QFETCH(int, kind);
    QFETCH(QString, report);
    RecordingPresenter presenter;
    bool after = false;
    toolkit::runGuarded([&] {
        switch (kind) {
        case 0: throw data::DataError(QStringLiteral("Invalid column name MX001"), 207);
        case 1: throw std::out_of_range("Grid index out of range");
        case 2: throw 42;
        case 4: {
            data::DataError e(data::DataError::Kind::TimedOut, QStringLiteral("Query timeout expired"), 20003, 6);
            e.setTimeLimit(data::DataError::TimeLimit::Statement, 5);
            throw e;
        }
        case 5: {
            data::DataError e(data::DataError::Kind::TimedOut, QStringLiteral("Login timeout expired (db1)"), 20003, 6);
            e.setTimeLimit(data::DataError::TimeLimit::Login, 15);
            throw e;
        }
        case 6: throw data::DataError(data::DataError::Kind::TimedOut, QStringLiteral("Query timeout expired"));
        default: break;
        }
        after = true;
    });
    QCOMPARE(after, kind == 3);
    QCOMPARE(presenter.errors(), report.isNull() ? QStringList() : QStringList{report});

    // The wrapper for connect() guards the same way and ignores the signal's arguments.
    presenter.clear();
    auto slot = toolkit::guarded([] { throw data::DataError(QStringLiteral("again")); });
    slot(1, QStringLiteral("x"));
    QCOMPARE(presenter.errors(), QStringList{QStringLiteral("again.")});
}

void TestBasics::fontSubstitutes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::newRow("sans 8 pt") << QStringLiteral("MS Sans Serif") << -11 << QStringLiteral("PT Sans") << 11;
    QTest::newRow("sans labels") << QStringLiteral("MS Sans Serif") << -13 << QStringLiteral("PT Sans") << 13;
    // Boxes and grids: Chinese at 16 pixels would not fit the widths laid out for it.
    QTest::newRow("sans grid") << QStringLiteral("MS Sans Serif") << -16 << QStringLiteral("PT Sans") << 13;
    QTest::newRow("ming") << QStringLiteral("細明體") << -12 << QStringLiteral("AR PL UMing TW") << 12;
}

void TestBasics::fontSubstitutes()
{
    QFETCH(QString, name);
    QFETCH(int, height);
    QFETCH(QString, family);
    QFETCH(int, pixels);
    const QFont font = toolkit::windowFont(name, height, true);
    const QFontInfo info(font);
    QCOMPARE(info.family(), family); // installed on the machine, not only named
    QCOMPARE(info.pixelSize(), pixels);
    QVERIFY(info.bold());
    // A font that only names the family (as a form file does) gets the same faces.
    toolkit::useSubstituteFonts();
    QCOMPARE(QFontInfo(QFont(name)).family(), family);
    // Chinese text is drawn in the Ming face, whichever face was named.
    QTextLayout layout(QStringLiteral("品名"), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs[0].rawFont().familyName(), QStringLiteral("AR PL UMing TW"));
}

// Menus, file dialogs and progress windows have no window font of their own:
// the application's font draws their Latin text ("Ctrl+C", "Excel", file
// names) in the proportional face and their Chinese in the Ming face.
void TestBasics::popupFontIsProportional()
{
    toolkit::useSubstituteFonts();
    QWidget window;
    QMenu menu(&window);
    const QFont font = menu.font();
    const QFontMetrics metrics(font);
    QVERIFY2(metrics.horizontalAdvance(QStringLiteral("iiii")) < metrics.horizontalAdvance(QStringLiteral("MMMM")),
             qPrintable(QFontInfo(font).family()));
    const QString text = QStringLiteral("複製 Ctrl+C");
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const auto familyOf = [&](const QString &part) {
        const QList<QGlyphRun> runs = layout.glyphRuns(int(text.indexOf(part)), int(part.size()));
        return runs.size() == 1 ? runs[0].rawFont().familyName() : QStringLiteral("%1 runs").arg(runs.size());
    };
    QCOMPARE(familyOf(QStringLiteral("Ctrl+C")), QStringLiteral("PT Sans"));
    QCOMPARE(familyOf(QStringLiteral("複製")), QStringLiteral("AR PL UMing TW"));
    QCOMPARE(QFontInfo(font).pixelSize(), 12);
}

void TestBasics::shortDateFormatSetting()
{
    // Without a setting the user's locale decides; the setting overrides it.
    QCOMPARE(toolkit::shortDateFormat(), QLocale::system().dateFormat(QLocale::ShortFormat));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/qkvtbom");
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/qkvtbom.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Display]\nShortDateFormat=yyyy/M/d\n");
    file.close();
    QCOMPARE(toolkit::shortDateFormat(), QStringLiteral("yyyy/M/d"));
    QVERIFY(file.remove());
}

void TestBasics::messageBoxFitsCaptionAndText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("shorter than the caption") << QStringLiteral("無法連結!!");
    QTest::newRow("long server message")
        << QStringLiteral("[Microsoft][ODBC SQL Server Driver][SQL Server]Login failed for user 'bomreader'. "
                          "登入失敗：使用者名稱或密碼不正確，或伺服器拒絕了連線，請洽系統管理員確認帳號設定。");
    QTest::newRow("markup-like text") << QStringLiteral("<b>a & b</b> 無效的資料行名稱 'MF0XX'");
}

void TestBasics::messageBoxFitsCaptionAndText()
{
    QFETCH(QString, text);
    const std::unique_ptr<QMessageBox> box(
        toolkit::createMessageBox(QMessageBox::Critical, text, QMessageBox::Ok, nullptr));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QCOMPARE(box->windowTitle(), toolkit::ApplicationTitle);
    QVERIFY2(box->width() >= toolkit::captionWidth(toolkit::ApplicationTitle), qPrintable(QString::number(box->width())));
    // The text is shown whole and as given: its label has the room its text needs.
    QLabel *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    QVERIFY2(label->height() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(label->height()).arg(needed)));
    if (!label->wordWrap())
        QVERIFY(label->width() >= QFontMetrics(label->font()).horizontalAdvance(text));
    QCOMPARE(label->font().family(), toolkit::messageFont().family());
    box->close();
}

void TestBasics::lazyIconMakesEachPictureOnceWhenAsked()
{
    QList<int> made; // the sides of the pictures made, in order
    auto picture = [&made](int side, QColor colour) {
        return toolkit::IconPicture{QSize(side, side), [&made, side, colour] {
                                        made << side;
                                        QPixmap pm(side, side);
                                        pm.fill(colour);
                                        return pm;
                                    }};
    };
    const QIcon icon = toolkit::lazyIcon({picture(32, Qt::blue), picture(16, Qt::red)});
    const QIcon copy = icon; // shares the pictures
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    QVERIFY(made.isEmpty());

    QCOMPARE(icon.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    QCOMPARE(copy.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    QCOMPARE(made, QList<int>{16});
    // Between the two: the larger, scaled down; above both: the largest, as it is.
    const QPixmap between = icon.pixmap(24);
    QCOMPARE(between.size(), QSize(24, 24));
    QCOMPARE(between.toImage().pixelColor(12, 12), QColor(Qt::blue));
    QCOMPARE(icon.pixmap(64).size(), QSize(32, 32));
    QCOMPARE(made, (QList<int>{16, 32}));
    // A disabled look is made from the same picture.
    QVERIFY(!icon.pixmap(QSize(16, 16), QIcon::Disabled).isNull());
    QCOMPARE(made.size(), 2);

    // A PNG read without the plugins, and a missing file as a null picture.
    QCOMPARE(toolkit::readPng(QStringLiteral(":/qt-project.org/styles/commonstyle/images/left-16.png")).size(),
             QSize(16, 16));
    QVERIFY(toolkit::readPng(QStringLiteral("/nonexistent/picture.png")).isNull());
}

void TestBasics::calendarArrowsAreTheToolkitsOwn()
{
    // Whatever icon theme the desktop has, a calendar's month arrows are the
    // pictures the style falls back to without one: here a theme whose
    // arrows are plain red squares.
    QTemporaryDir themes;
    QVERIFY(themes.isValid());
    const QString theme = themes.filePath(QStringLiteral("red/16x16/actions"));
    QVERIFY(QDir().mkpath(theme));
    QFile index(themes.filePath(QStringLiteral("red/index.theme")));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=red\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n");
    index.close();
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    for (const char *name : {"go-previous", "go-next"})
        QVERIFY(red.save(theme + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("red"));
    QVERIFY(!QIcon::fromTheme(QStringLiteral("go-previous")).isNull());
    toolkit::useWidgetStyle();
    QCalendarWidget calendar;
    for (const auto &[name, file] : {std::pair{"qt_calendar_prevmonth", "left"}, std::pair{"qt_calendar_nextmonth", "right"}}) {
        auto *button = calendar.findChild<QToolButton *>(QLatin1String(name));
        QVERIFY(button);
        for (int side : {16, 32}) {
            const QImage expected = toolkit::readPng(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                                                         .arg(QLatin1String(file))
                                                         .arg(side))
                                        .toImage();
            QVERIFY(!expected.isNull());
            QCOMPARE(button->icon().pixmap(side).toImage().convertToFormat(expected.format()), expected);
        }
    }
    // Other standard pictures still come from the platform's style.
    QVERIFY(!QApplication::style()->standardIcon(QStyle::SP_DialogOkButton).isNull());
}

QTEST_MAIN(TestBasics)
#include "tst_toolkit_basics.moc"
