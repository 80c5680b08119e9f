#pragma once
#include "paper/recordtexts.h"

#include <QWidget>

#include <optional>

class AppContext;
class QCheckBox;
class QLabel;
class ReportList;
class TextView;

// Browses the whole bank with its answers; a question can be added to the wrong-question bank
// and starred. The arrow keys move from question to question.
class ReviewWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ReviewWindow(AppContext &context, QWidget *parent = nullptr);

private:
    void fillList();
    void showDetail(int row);
    void addToWrongQuestions();
    void starShownQuestion(bool starred);
    // Selects the row `delta` rows on from the selected one (the first when none is), kept within
    // the list. True when the key was one of the arrows.
    bool handleArrowKey(int key);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool openBank();
    // The record a list row stands for (the number in its first column).
    int recordOfRow(int row) const;

    AppContext &m_context;
    QLabel *m_positionLabel;
    ReportList *m_list;
    TextView *m_detailLabel;
    // The stems and answers of the records the list shows, read as they come into view.
    std::optional<RecordTexts> m_texts;
    bool m_damageShown = false;
    QCheckBox *m_star;
    int m_shownRecord = 0; // the record whose detail is shown, 0 before any
    // Which records are starred, by record - 1, as the list's "收藏" column shows them (empty when
    // the stars cannot be read: the column then shows none).
    std::vector<bool> m_starred;
};
