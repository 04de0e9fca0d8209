#pragma once

#include "start_export.h"

#include <QScrollArea>

// The kit's scroll area: its bars lie over the content, which keeps the whole width, as with every
// scroll area of the style. Qt looks through every descendant of an area whose style overlaps the
// bars at each layout of it, which a long column cannot afford; this area tells the style it needs
// no overlap and lets its viewport reach under the bars instead.
class LANZO_START_EXPORT LzScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit LzScrollArea(QWidget *parent = nullptr);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The viewport under the bars that are shown.
    void fit();
};
