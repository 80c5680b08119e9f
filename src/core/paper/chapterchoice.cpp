#include "paper/chapterchoice.h"

#include "banksettings.h"

namespace chapterchoice {

QString wholeBankText() { return QStringLiteral("全部章节"); }

QString itemText(const notesstore::ChapterCount &chapter)
{
    return chapter.name + QStringLiteral("（") + QString::number(chapter.questions) + QStringLiteral("题）");
}

QStringList items(const std::vector<notesstore::ChapterCount> &chapters)
{
    QStringList texts{wholeBankText()};
    texts.reserve(qsizetype(chapters.size()) + 1);
    for (const notesstore::ChapterCount &c : chapters)
        texts << itemText(c);
    return texts;
}

int indexOf(const std::vector<notesstore::ChapterCount> &chapters, const QString &name)
{
    if (name.isEmpty())
        return 0;
    for (std::size_t i = 0; i < chapters.size(); ++i)
        if (chapters[i].name == name)
            return int(i) + 1;
    return 0;
}

QString nameAt(const std::vector<notesstore::ChapterCount> &chapters, int index)
{
    return index >= 1 && index <= int(chapters.size()) ? chapters[std::size_t(index - 1)].name : QString();
}

QString saved(const QString &runDir, const QString &user, const QString &bankPath)
{
    return banksettings::readChapter(runDir, user, bankPath);
}

fileops::WriteResult save(const QString &runDir, const QString &user, const QString &bankPath, const QString &name)
{
    return banksettings::saveChapter(runDir, user, bankPath, name);
}

QString notSavedMessage(fileops::StorageCause cause)
{
    return fileops::withCauseBelow(QStringLiteral("章节没能保存，下次需要重新选择。"), cause);
}

} // namespace chapterchoice
