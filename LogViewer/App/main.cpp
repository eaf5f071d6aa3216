#include "LogViewer/App/AppDelegate.h"
#include "LogViewer/App/CommandLine.h"
#include "LogViewer/App/NoticeAlerts.h"
#include "LogViewer/App/ProductLogSources.h"
#include "QtSupport/Translations.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <QApplication>
#include <QSettings>
#include <QSocketNotifier>

#include "Util/SignalDeferral.h"

namespace {

// The write end of the pipe through which a stop signal reaches the event loop, and the
// signal that came (0: none).
int g_StopPipe = -1;
volatile sig_atomic_t g_StopSignal = 0;

extern "C" void NoteStopSignal(int signal)
{
    if (g_StopSignal != 0) {
        // A second stop while the first still waits for the event loop (busy with a long read,
        // say): ended at once, the way the signal asks. The lock guards still keep it off while
        // a share of a lock word is held, as they block it.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        return;
    }
    const int saved = errno;
    g_StopSignal = signal;
    const char byte = 1;
    if (::write(g_StopPipe, &byte, 1) < 0) {
        // The pipe is full: a quit is already on its way.
    }
    errno = saved;
}

// SIGINT, SIGTERM, SIGHUP and SIGQUIT (those not ignored at start) end the viewer through
// its event loop (a second one at once), so they act only once a refresh, clear or export in progress has let go
// of its share of a log's lock word. They are blocked before Qt starts any thread, so every
// thread but the main one keeps them blocked; the main thread takes them, and the lock
// guards hold them off there while a share is wanted or held.
class StopSignalsToQuit {
public:
    StopSignalsToQuit()
    {
        ::sigemptyset(&m_Taken);
        const sigset_t ending = HVX::Util::SignalDeferral::EndingSignals();
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            struct sigaction current {};
            if (!::sigismember(&ending, signal)) continue;
            if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
            ::sigaddset(&m_Taken, signal);
        }
        ::pthread_sigmask(SIG_BLOCK, &m_Taken, nullptr);
    }

    // After the application object exists: the signals become a quit of app.
    void QuitOnSignal(QCoreApplication& app)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            g_StopPipe = fds[1];
            struct sigaction note {};
            note.sa_handler = NoteStopSignal;
            note.sa_mask = m_Taken;
            note.sa_flags = SA_RESTART;
            for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
                if (::sigismember(&m_Taken, signal)) ::sigaction(signal, &note, nullptr);
            auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, &app);
            QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        }
        // Without the pipe the signals act as they always do, outside the lock guards.
        ::pthread_sigmask(SIG_UNBLOCK, &m_Taken, nullptr);
    }

    // Once the window is gone: ends the process the way the signal asked, so the exit
    // status still shows it.
    static void EndAsAsked()
    {
        const int signal = g_StopSignal;
        if (signal != 0) HVX::Util::SignalDeferral::RaiseWithDefaultAction(signal);
    }

private:
    sigset_t m_Taken;
};

} // namespace

int main(int argc, char** argv)
{
    namespace CommandLine = HVX::LogViewer::App::CommandLine;
    if (const auto answer = CommandLine::AnswerBeforeQt(argc, argv)) return CommandLine::Print(*answer);
    StopSignalsToQuit stopSignals;
    QApplication app(argc, argv);
    stopSignals.QuitOnSignal(app);
    const HVX::QtSupport::Translations translations(QStringLiteral("hvx-log-viewer")); // the system's language
    // Read again without Qt's own arguments, which the application object took out.
    const CommandLine::Outcome command = CommandLine::Read(QApplication::arguments().mid(1));
    if (command.answer) return CommandLine::Print(*command.answer);
    const QStringList& files = command.files;
    QApplication::setOrganizationName(QStringLiteral("Halvex"));
    QApplication::setApplicationName(QStringLiteral("HVX-Log-Viewer"));
    QApplication::setApplicationVersion(QStringLiteral(HVX_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("HVX-Log-Viewer"));
    QApplication::setQuitOnLastWindowClosed(HVX::LogViewer::App::AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    int status = 0;
    {
        QSettings settings;
        HVX::LogViewer::App::ProductLogSources sources;
        // Files to show: the live main log is read only when asked for (Refresh), so that the
        // window over a file neither waits for nor holds the whole ring first.
        HVX::LogViewer::App::AppDelegate delegate(sources, settings, files.isEmpty());
        delegate.window().show();
        if (!files.isEmpty()) delegate.window().OpenFiles(files);
        // A log read from its private copy is told once the window is up (the first reading is
        // done while the window is made).
        sources.SetNoticeSink(HVX::LogViewer::App::AlertEachNotice(delegate.window()));
        status = QApplication::exec();
    }
    StopSignalsToQuit::EndAsAsked();
    return status;
}
