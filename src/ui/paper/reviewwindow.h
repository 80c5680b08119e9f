#pragma once
#include "fieldvalue.h"

#include <QList>
#include <QWidget>

class AppContext;
class QLabel;
class ReportList;
class TextView;

// Browses the whole bank with its answers; a question can be added to the wrong-question bank.
class ReviewWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ReviewWindow(AppContext &context, QWidget *parent = nullptr);

private:
    void fillList();
    void showDetail(int row);
    void addToWrongQuestions();

    bool openBank();
    // The record a list row stands for (its first column).
    int recordOfRow(int row) const;

    AppContext &m_context;
    QLabel *m_positionLabel;
    ReportList *m_list;
    TextView *m_detailLabel;
    // The bank's stems and answers in record order, as the list shows them.
    QList<FieldValue> m_stems;
    QList<FieldValue> m_answers;
};
