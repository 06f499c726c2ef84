#include "WaitingRunner.h"

#include "Form.h"
#include "WaitDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <chrono>

namespace toolkit {

namespace {

// Calls that end within this time never enter the event loop: most
// statements take a few milliseconds, and handlers are then not interleaved
// with painting at all. The time counts from when the worker takes the call
// up: on a loaded machine its thread may wait for a processor longer than
// the call itself takes, which is no reason to let handlers interleave.
constexpr auto kQuickCall = std::chrono::milliseconds(20);
constexpr int kProgressIntervalMs = 200;

// Drops input to the windows that were open when the call began, as a modal
// window would, so that no handler starts while the call runs. Windows that
// open meanwhile (the wait dialog) get their input.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(data::DriverCall &call) : m_call(call)
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows)
            if (w->isVisible()) {
                m_blocked.insert(w);
                if (QWindow *handle = w->windowHandle())
                    m_blockedHandles.insert(handle);
            }
        qApp->installEventFilter(this);
    }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return isBlocked(receiver);
        case QEvent::Shortcut:
            // Shortcuts go to actions and shortcut objects, not only to widgets.
            return !inOpenWindow(receiver);
        case QEvent::KeyPress:
            if (!isBlocked(receiver))
                return false;
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                m_call.requestCancel();
            return true;
        case QEvent::Close:
            // The close box of a blocked window; the event's default is to close.
            if (event->spontaneous() && isBlocked(receiver)) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    // Input reaches a window's QWindow before its widgets (which is where a
    // mouse press moves the focus), so both are stopped.
    bool isBlocked(QObject *receiver) const
    {
        if (auto *widget = qobject_cast<QWidget *>(receiver))
            return m_blocked.contains(widget->window());
        if (auto *window = qobject_cast<QWindow *>(receiver))
            return m_blockedHandles.contains(window);
        return false;
    }
    // Whether the receiver belongs to a window opened after the call began.
    bool inOpenWindow(QObject *receiver) const
    {
        for (QObject *o = receiver; o; o = o->parent())
            if (auto *widget = qobject_cast<QWidget *>(o))
                return !m_blocked.contains(widget->window());
        return false;
    }

    data::DriverCall &m_call;
    QSet<QWidget *> m_blocked;
    QSet<QWindow *> m_blockedHandles;
};

// The window whose focus the wait dialog borrows: a modal dialog that is
// open (the statement runs from it), else the form the program regards as
// active (which may not have the window system's focus yet, when it was
// shown by code a moment ago), else the active window.
QWidget *focusOwner()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (Form *form = Form::activeForm(); form && form->isVisible())
        return form;
    return QApplication::activeWindow();
}

} // namespace

struct WaitingRunner::Job {
    const std::function<void()> *work = nullptr;
    std::exception_ptr error;
    bool started = false; // guarded by mutex
    bool done = false;    // guarded by mutex
    std::mutex mutex;
    std::condition_variable finished;

    bool isDone()
    {
        std::lock_guard lock(mutex);
        return done;
    }
};

WaitingRunner::WaitingRunner(QObject *parent) : QObject(parent)
{
    m_worker = std::thread([this] { workerLoop(); });
    data::setDriverCallRunner(this);
}

WaitingRunner::~WaitingRunner()
{
    data::setDriverCallRunner(nullptr);
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

void WaitingRunner::post(const std::shared_ptr<Job> &job)
{
    {
        std::lock_guard lock(m_mutex);
        m_next = job;
    }
    m_wake.notify_all();
}

void WaitingRunner::workerLoop()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_next; });
            if (!m_next)
                return;
            job = std::move(m_next);
        }
        {
            std::lock_guard lock(job->mutex);
            job->started = true;
        }
        job->finished.notify_all();
        try {
            (*job->work)();
        } catch (...) {
            job->error = std::current_exception();
        }
        {
            std::lock_guard lock(job->mutex);
            job->done = true;
        }
        job->finished.notify_all();
        // Wakes the waiting event loop; a loop that saw the job done first ignores it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_loop)
                    m_loop->quit();
            },
            Qt::QueuedConnection);
    }
}

void WaitingRunner::run(data::DriverCall &call, const std::function<void()> &work)
{
    if (QThread::currentThread() != thread()) {
        work();
        return;
    }
    QElapsedTimer since;
    since.start();
    auto job = std::make_shared<Job>();
    job->work = &work;
    post(job);
    bool quick;
    {
        std::unique_lock lock(job->mutex);
        // The worker is idle between calls, so it takes this one up as soon
        // as it gets a processor.
        job->finished.wait(lock, [&] { return job->started; });
        quick = job->finished.wait_for(lock, kQuickCall, [&] { return job->done; });
    }
    if (!quick)
        waitInEventLoop(call, *job, since);
    if (job->error)
        std::rethrow_exception(job->error);
}

void WaitingRunner::waitInEventLoop(data::DriverCall &call, Job &job, const QElapsedTimer &since)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    InputBlocker blocker(call);
    QPointer<QWidget> owner = focusOwner();

    auto progress = [&] {
        if (m_dialog)
            m_dialog->showProgress(since.elapsed(), call.rows(), call.cancelRequested());
    };
    QTimer showDialog;
    showDialog.setSingleShot(true);
    connect(&showDialog, &QTimer::timeout, this, [&] {
        const auto waiting = call.kind() == data::DriverCall::Kind::Connecting ? WaitDialog::Waiting::Connecting
                                                                               : WaitDialog::Waiting::Running;
        m_dialog = new WaitDialog(waiting, owner);
        connect(m_dialog, &WaitDialog::cancelRequested, m_dialog, [&] {
            call.requestCancel();
            progress();
        });
        progress();
        m_dialog->show();
        m_dialog->raise();
        // Takes the focus only from this program, never from another one the user went to.
        if (QGuiApplication::focusWindow())
            m_dialog->activateWindow();
    });
    showDialog.start(std::max(0, DialogDelayMs - int(since.elapsed())));
    QTimer ticks;
    connect(&ticks, &QTimer::timeout, this, progress);
    ticks.start(kProgressIntervalMs);

    QEventLoop loop;
    m_loop = &loop;
    // Quitting the application ends every event loop; this one still lasts
    // until the call has ended.
    while (!job.isDone())
        loop.exec();
    m_loop = nullptr;
    ticks.stop();
    showDialog.stop();

    if (m_dialog) {
        const bool programHasFocus = QGuiApplication::focusWindow() != nullptr;
        m_dialog->hide();
        delete m_dialog;
        // The focus goes back to the window that had it (the window system
        // would pick one of its own); the activation tracker sees the form
        // it already regards as active, so no activation handler runs.
        if (programHasFocus && owner && owner->isVisible())
            owner->activateWindow();
    }
    QApplication::restoreOverrideCursor();
}

} // namespace toolkit
