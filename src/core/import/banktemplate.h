#pragma once
// The template a user fills in to make a bank: an .xlsx in the one-row layout, its columns named
// in row 1, with one example each of a single-choice, a multiple-choice and a true/false question.
#include "fileops.h"

#include <QString>

namespace banktemplate {

// The name the save dialog offers.
QString defaultFileName();

// Writes the template to path. The file appears whole or not at all (written aside, then put in
// place), so a failure leaves any earlier file at path as it was; the result says why.
fileops::WriteResult writeTemplate(const QString &path);

// The messages of a save; the path shown as the platform writes it, and a failure's cause on a
// line of its own when there is one.
QString savedMessage(const QString &path);
QString saveFailedMessage(const QString &path, fileops::StorageCause cause = fileops::StorageCause::None);

} // namespace banktemplate
