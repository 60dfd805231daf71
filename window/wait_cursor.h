#pragma once

#include <QObject>

// The wait cursor for as long as the object lives, also when an exception
// leaves the scope. It gives way the moment any box or dialog opens, so that
// the user never answers one under a wait cursor.
class WaitCursor : public QObject {
public:
    WaitCursor();
    ~WaitCursor() override;
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    void end();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool active_ = true;
};
