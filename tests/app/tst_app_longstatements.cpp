// A long statement in the real windows, with the program's waiting runner:
// a free condition in the search dialog that would run for minutes. The
// windows keep running but take no input, the wait dialog comes and its
// 取消 ends the statement; the browse result is left as a failed search
// leaves it, the dialog keeps its place and focus, and the same company
// connection runs the next search.
#include "support/WindowFixture.h"
#include "toolkit/WaitingRunner.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using testsupport::child;

namespace {

// Counting every combination of seven copies of the 26 lines: billions of rows.
const QString kEndless = QStringLiteral("(SELECT COUNT(*) FROM KVTMG a, KVTMG b, KVTMG c, KVTMG d, KVTMG e, KVTMG f, "
                                        "KVTMG g) > 0");

void clickThroughWindow(QWidget *w)
{
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, w->mapTo(w->window(), w->rect().center()));
}

} // namespace

class LongStatementsTest : public QObject {
    Q_OBJECT

    toolkit::WaitingRunner m_runner; // made before the windows, gone after them
    testsupport::WindowFixture m_windows;

private slots:
    void initTestCase() { QVERIFY2(m_windows.start(), qPrintable(m_windows.error())); }

    void cancelledSearch()
    {
        QVERIFY(m_windows.query());
        TFQKVTBOM_Q *dialog = m_windows.searchDialog();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        child<QTabWidget>(dialog, "PageControl1")->setCurrentIndex(1);
        auto *memo = child<QPlainTextEdit>(dialog, "Memo1");
        memo->setPlainText(kEndless);
        memo->setFocus();
        data::Connection *company = m_windows.bom()->companyConnection();
        const int sessions = company->openCount();
        auto *browse = child<data::Query>(m_windows.bom(), "ADOQuery4");
        QSignalSpy queryClicks(child<QToolButton>(m_windows.bom(), "SpeedButton3"), &QToolButton::clicked);
        QSignalSpy clearClicks(child<QToolButton>(dialog, "SpeedButton2"), &QToolButton::clicked);
        m_windows.shown().clear();

        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(20);
        QTimer::singleShot(100, this, [&] {
            clickThroughWindow(child<QToolButton>(m_windows.bom(), "SpeedButton3"));
            clickThroughWindow(child<QToolButton>(dialog, "SpeedButton2"));
            QTest::keyClick(dialog->windowHandle(), 'x');
        });
        bool dialogSeen = false;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            toolkit::WaitDialog *wait = m_runner.dialog();
            if (dialogSeen || !wait || !wait->isVisible())
                return;
            dialogSeen = true;
            QTimer::singleShot(200, wait->cancelButton(), [wait] { QTest::mouseClick(wait->cancelButton(), Qt::LeftButton); });
        });
        watcher.start(10);

        child<QToolButton>(dialog, "SpeedButton1")->click(); // 確定: returns when the statement has ended
        watcher.stop();
        ticker.stop();

        QVERIFY(dialogSeen);
        QVERIFY2(ticks >= 2, qPrintable(QString::number(ticks))); // few on a loaded machine, but more than one
        QCOMPARE(queryClicks.count(), 0);
        QCOMPARE(clearClicks.count(), 0);
        QCOMPARE(memo->toPlainText(), kEndless);
        QCOMPARE(m_windows.shown().messages(), QStringList{QStringLiteral("查詢已取消")});
        QCOMPARE(m_windows.shown().errors(), QStringList());
        QVERIFY(!browse->isActive());
        QVERIFY(dialog->isVisible());
        QCOMPARE(toolkit::Form::activeForm(), dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QCOMPARE(QApplication::focusWidget(), memo);

        // The same session runs the next search.
        QVERIFY(company->isConnected());
        child<QToolButton>(dialog, "SpeedButton2")->click();
        memo->setPlainText(QStringLiteral("MF003 = '02'"));
        child<QToolButton>(dialog, "SpeedButton1")->click();
        QCOMPARE(m_windows.shown().errors(), QStringList());
        QVERIFY(browse->isActive());
        QVERIFY(browse->recordCount() > 0);
        QCOMPARE(company->openCount(), sessions);
    }

    // A search that runs into the statement time limit says so in plain
    // words naming the limit, the driver's own text below; the session runs
    // the next search.
    void timedOutSearch()
    {
        QVERIFY(m_windows.query());
        TFQKVTBOM_Q *dialog = m_windows.searchDialog();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        child<QTabWidget>(dialog, "PageControl1")->setCurrentIndex(1);
        auto *memo = child<QPlainTextEdit>(dialog, "Memo1");
        child<QToolButton>(dialog, "SpeedButton2")->click();
        memo->setPlainText(kEndless);
        data::Connection *company = m_windows.bom()->companyConnection();
        const int limit = company->commandTimeout();
        company->setCommandTimeout(1);
        m_windows.shown().clear();
        child<QToolButton>(dialog, "SpeedButton1")->click();
        company->setCommandTimeout(limit);
        QCOMPARE(m_windows.shown().errors(),
                 QStringList{QStringLiteral("查詢超過時間限制（1 秒），已停止。可以縮小查詢條件，或在連線設定中放寬查詢時限。\n"
                                            "詳細訊息：Query timeout expired.")});
        QVERIFY(!child<data::Query>(m_windows.bom(), "ADOQuery4")->isActive());

        child<QToolButton>(dialog, "SpeedButton2")->click();
        memo->setPlainText(QStringLiteral("MF003 = '02'"));
        m_windows.shown().clear();
        child<QToolButton>(dialog, "SpeedButton1")->click();
        QCOMPARE(m_windows.shown().errors(), QStringList());
        QVERIFY(child<data::Query>(m_windows.bom(), "ADOQuery4")->recordCount() > 0);
    }
};

QTEST_MAIN(LongStatementsTest)
#include "tst_app_longstatements.moc"
