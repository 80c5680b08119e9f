#include "testsupport.h"

TestProgram::TestProgram() : context(std::make_unique<AppContext>(dir.path(), dialogs)) {}

QString TestProgram::bankPath(const QString &bank, const QString &user) const
{
    return makeBankPath(runDir(), bank, user);
}
