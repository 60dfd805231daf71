/*
 * Pairs one override cursor with one application-wide event filter; end() drops both, at a
 * dialog's Show event or at the latest on destruction.
 */
#include "window/wait_cursor.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

WaitCursor::~WaitCursor() { end(); }

void WaitCursor::end()
{
    // Qt stacks override cursors, so a second restore would pop someone else's.
    if (!active_)
        return;
    active_ = false;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

bool WaitCursor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && qobject_cast<QDialog *>(watched))
        end();
    return false;
}
