#pragma once

#include <QDateTime>
#include <QFont>
#include <QString>

class LzBtn;
class LzCard;
class QVBoxLayout;
class QWidget;

// Pieces shared by the sections of the settings screen.
namespace SettingsParts {

// A section's card: white, 18 px inside.
LzCard *card();
// The help card of a section: its title, three tips, extra (or nothing) and the footer line.
QWidget *helpCard(int section, QWidget *extra = nullptr);
// Lays owner out as a section: its filled card, the section's help card under it.
void place(QWidget *owner, LzCard *card, int index);
// A label 78 px wide in grey, the value as selectable text, an optional button at the right.
QWidget *kv(const QString &label, const QString &value, LzBtn *action = nullptr);
// The monospace font of log lines and the pairing string.
QFont mono(int px);
// Hours, minutes and seconds of a local time, two digits each.
QString clock(const QDateTime &t);
// The client's version as shown ("1.1.2").
QString version();

} // namespace SettingsParts
