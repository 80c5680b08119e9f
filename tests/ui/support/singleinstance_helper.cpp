// A stand-in copy of the program for the single-instance tests, run as a separate process.
//   singleinstance_helper hold <dataDir>    takes the folder and prints its role ("primary",
//                                           "secondary", "unguarded"), then "activated" for
//                                           every later start that asks; runs until killed
//   singleinstance_helper notify <dataDir>  a later start: exits 0 once the copy holding the
//                                           folder has answered, 2 when it got the folder
//                                           itself, 3 when nobody answered
#include "singleinstance.h"

#include <QCoreApplication>
#include <QStringList>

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
    if (args.size() != 3)
        return 64;
    SingleInstance instance(args.at(2));
    const SingleInstance::Role role = instance.tryBecomePrimary();
    if (args.at(1) == QLatin1String("notify")) {
        if (role != SingleInstance::Role::Secondary)
            return 2;
        return instance.notifyPrimary() ? 0 : 3;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, [] { say("activated"); });
    say(role == SingleInstance::Role::Primary     ? "primary"
        : role == SingleInstance::Role::Secondary ? "secondary"
                                                  : "unguarded");
    return QCoreApplication::exec();
}
