#pragma once

#include <QListView>

// A list whose current row a screen reader reads when the list takes the focus: the row's focus
// is told after the list's own, so that a reader reads out the row and not only the list.
class CurrentRowListView : public QListView {
    Q_OBJECT

public:
    explicit CurrentRowListView(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    void tellCurrentRow();
};
