// A stand-in copy of the program for the single-instance tests, run as a separate process.
//   singleinstance_helper hold <dataDir> [startMs]
//       takes the folder and prints its role ("primary", "secondary", "unguarded"), spends
//       startMs (default 0) starting without running events, as a slow start does, then prints
//       "activated" for every later start that asks; runs until killed
//   singleinstance_helper notify <dataDir> [answerMs]
//       a later start: exits 0 once the copy holding the folder has answered (waiting up to
//       answerMs, default the program's, for the answer once it takes requests), 2 when it got
//       the folder itself, at once or because the holder ended meanwhile, 3 when nobody answered;
//       where no lock can be made, 0 when a copy running unguarded answered, 4 when none did
// An unguarded "hold" answers later starts as the program does.
#include "singleinstance.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <cstdio>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3 && args.size() != 4)
        return 64;
    const int ms = args.size() == 4 ? args.at(3).toInt() : -1;
    SingleInstance instance(args.at(2));
    const SingleInstance::Role role = instance.tryBecomePrimary();
    if (args.at(1) == QLatin1String("notify")) {
        if (role == SingleInstance::Role::Unguarded)
            return instance.runningCopyAnswers() ? 0 : 4;
        if (role != SingleInstance::Role::Secondary)
            return 2;
        const auto answerWait = ms >= 0 ? std::chrono::milliseconds(ms) : SingleInstance::kAnswerTimeout;
        switch (instance.notifyPrimary(SingleInstance::kStartTimeout, answerWait)) {
        case SingleInstance::Handover::Answered:
            return 0;
        case SingleInstance::Handover::TookOver:
            return 2;
        case SingleInstance::Handover::NoAnswer:
            return 3;
        }
        return 3;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, [] { say("activated"); });
    if (role == SingleInstance::Role::Unguarded)
        instance.answerLaterStarts();
    say(role == SingleInstance::Role::Primary     ? "primary"
        : role == SingleInstance::Role::Secondary ? "secondary"
                                                  : "unguarded");
    if (ms > 0)
        QThread::msleep(ms);
    return QCoreApplication::exec();
}
