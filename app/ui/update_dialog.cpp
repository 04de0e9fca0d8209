/*
 * Builds the update dialog's body and the coroutine that shows it. UpdatePanel lays out the
 * release head, one dotted row per note, a busy box (progress bar and stage text), an error box, a
 * reassurance note and two buttons, then leaves every visibility, text and handler change to sync.
 * sync reads the process-wide UpdateInstaller and runs at construction, on each changed signal,
 * after a failure and after a start. A failure in this panel sets m_failedHere, which switches the
 * main button to the download page for the rest of the panel's life. showUpdateDialog puts the
 * panel in a padded card inside a bare dialog and waits until it closes.
 */
#include "ui/update_dialog.h"

#include "start/core/config.h"
#include "core/launcher.h"
#include "core/update_installer.h"
#include "core/update_watcher.h"
#include "start/lz.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_dialog.h"
#include "ui/lz_icon_tile.h"
#include "ui/lz_text.h"
#include "ui/lz_tint_box.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

constexpr QRgb kErrorFill = 0xFFFFF4E5;
constexpr int kDotDrop = 5; // the note dot sits this far below the note's top

// A thin bar, filled to a fraction or running back and forth while the size is unknown.
class ProgressBar : public QWidget
{
public:
    // The animation is a child of the bar, so it goes with it. It runs from 0 to 1 over 1400 ms,
    // and a loop count of -1 repeats it until stopped. Each new value repaints the bar.
    ProgressBar() : m_anim(new QVariantAnimation(this))
    {
        setFixedHeight(5);
        setObjectName(QStringLiteral("progress"));
        m_anim->setStartValue(0.0);
        m_anim->setEndValue(1.0);
        m_anim->setDuration(1400);
        m_anim->setLoopCount(-1);
        connect(m_anim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    void setValue(std::optional<double> value)
    {
        m_value = value;
        // A known fraction, or a bar that is not visible, stops the sweep. Only an unknown value
        // on a visible bar runs it, and a sweep already running is left alone so that it does not
        // jump back to its start.
        if (value || !isVisible())
            m_anim->stop();
        else if (m_anim->state() != QAbstractAnimation::Running)
            m_anim->start();
        update();
    }
    std::optional<double> value() const { return m_value; }

protected:
    // Showing re-applies the stored value, so an indeterminate bar that was hidden resumes its
    // sweep. Hiding stops the sweep so that an unseen bar is not repainted.
    void showEvent(QShowEvent *) override { setValue(m_value); }
    void hideEvent(QHideEvent *) override { m_anim->stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF r(rect());
        const qreal rad = r.height() / 2;
        p.setBrush(QColor::fromRgba(Lz::kBrandTint));
        p.drawRoundedRect(r, rad, rad);
        p.setBrush(QColor::fromRgba(Lz::kBrand));
        if (m_value) {
            // The fraction is clamped to [0, 1], and the fill is drawn at least as wide as the bar
            // is tall so that a tiny fraction still shows as a round dot. Example: width 400,
            // value 0.005 gives w = 2, drawn 5 wide.
            const qreal w = r.width() * qBound(0.0, *m_value, 1.0);
            if (w > 0)
                p.drawRoundedRect(QRectF(0, 0, qMax(w, r.height()), r.height()), rad, rad);
        } else {
            // The segment is 30% of the width and travels from fully left of the bar to fully
            // right of it. Example: width 400 gives seg 120, so t = 0 puts x at -120 and t = 1
            // puts it at 400. The clip hides whatever lies outside the track.
            const qreal t = m_anim->currentValue().toReal();
            const qreal seg = r.width() * 0.3;
            const qreal x = -seg + (r.width() + seg) * t;
            p.setClipRect(r);
            p.drawRoundedRect(QRectF(x, 0, seg, r.height()), rad, rad);
        }
    }

private:
    std::optional<double> m_value;
    QVariantAnimation *m_anim;
};

} // namespace

// The version always appears; the size and the date are appended with " · " only when they are
// non-empty.
QString UpdatePanel::headLine(const UpdateInfo &info)
{
    QString line = QStringLiteral("当前 v") + QString::fromUtf8(Config::kAppVersion);
    if (!info.sizeText.isEmpty())
        line += QStringLiteral(" · ") + info.sizeText;
    if (!info.date.isEmpty())
        line += QStringLiteral(" · ") + info.date;
    return line;
}

UpdatePanel::UpdatePanel(UpdateInfo info, QWidget *parent) : QWidget(parent), m_info(std::move(info))
{
    setObjectName(QStringLiteral("UpdatePanel"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setSpacing(0);
    head->addWidget(new LzIconTile(QStringLiteral("system_update_alt"), 38, 11, QColor::fromRgba(Lz::kBrandTint), 19,
                                   QColor::fromRgba(Lz::kBrand)),
                    0, Qt::AlignTop);
    head->addSpacing(11);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(new LzText(QStringLiteral("发现新版本 v") + m_info.version,
                                 {.size = 15, .weight = 700, .color = QColor::fromRgba(Lz::kText), .maxLines = 2}));
    titles->addWidget(new LzText(headLine(m_info), {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText),
                                                    .maxLines = 2}));
    head->addLayout(titles, 1);
    col->addLayout(head);

    if (!m_info.notes.isEmpty()) {
        col->addSpacing(14);
        for (const QString &note : m_info.notes) {
            auto *row = new QHBoxLayout;
            row->setSpacing(0);
            auto *dotBox = new QVBoxLayout;
            dotBox->setContentsMargins(0, kDotDrop, 0, 0);
            auto *dot = new LzTintBox(QColor::fromRgba(Lz::kBrand), 2.5);
            dot->setFixedSize(5, 5);
            dotBox->addWidget(dot);
            dotBox->addStretch(1);
            row->addLayout(dotBox);
            row->addSpacing(7);
            row->addWidget(new LzText(note, {.size = 12.5, .color = QColor::fromRgba(Lz::kSecondaryText),
                                             .maxLines = 0, .lineHeight = 1.65}),
                           1);
            col->addLayout(row);
            col->addSpacing(6);
        }
    }

    // The bar and the stage text share one box, so that sync can show or hide both by its
    // visibility alone.
    m_busyBox = new QWidget;
    auto *bl = new QVBoxLayout(m_busyBox);
    bl->setContentsMargins(0, 12, 0, 0);
    bl->setSpacing(0);
    auto *bar = new ProgressBar;
    m_bar = bar;
    bl->addWidget(bar);
    bl->addSpacing(8);
    m_stage = new LzText(QString(), {.size = 11.5, .color = QColor::fromRgba(Lz::kMutedText)});
    bl->addWidget(m_stage);
    col->addWidget(m_busyBox);

    // The top margin sits on the holder, not on the tinted box, so hiding the holder removes the
    // gap as well.
    auto *errorHolder = new QWidget;
    auto *eh = new QVBoxLayout(errorHolder);
    eh->setContentsMargins(0, 12, 0, 0);
    m_errorBox = errorHolder;
    auto *box = new LzTintBox(QColor::fromRgba(kErrorFill), 9);
    auto *ebl = new QVBoxLayout(box);
    ebl->setContentsMargins(10, 10, 10, 10);
    m_errorText = new LzText(QString(), {.size = 12, .color = QColor::fromRgba(Lz::kWarning), .maxLines = 0,
                                         .lineHeight = 1.6});
    ebl->addWidget(m_errorText);
    eh->addWidget(box);
    col->addWidget(errorHolder);

    col->addSpacing(10); // kept while busy, when the note is hidden
    m_note = new LzText(QStringLiteral("升级会自动替换旧版本，账号与平台登录态都存在本机，不会丢。"),
                        {.size = 11, .color = QColor::fromRgba(Lz::kMutedText), .maxLines = 0, .lineHeight = 1.6});
    col->addWidget(m_note);
    col->addSpacing(16);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(9);
    m_later = new LzBtn(QStringLiteral("稍后"), {}, {.kind = LzBtnKind::ghost, .block = true});
    m_main = new LzBtn(QStringLiteral("一键升级"), {}, {.icon = QStringLiteral("system_update_alt"),
                                                       .kind = LzBtnKind::plain, .block = true});
    // An ignored horizontal size hint with equal stretch gives both buttons half the row, whatever
    // their texts.
    m_later->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_main->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    buttons->addWidget(m_later, 1);
    buttons->addWidget(m_main, 1);
    col->addLayout(buttons);

    UpdateInstaller &installer = UpdateInstaller::I();
    // The installer is process-wide, so a panel built while an install is running picks up its
    // state from the first sync.
    connect(&installer, &UpdateInstaller::changed, this, &UpdatePanel::sync);
    connect(&installer, &UpdateInstaller::failed, this, [this](const QString &message) {
        m_failedHere = true;
        m_error = QStringLiteral("一键升级没走完：") + message + QStringLiteral("\n可以先点「去下载」手动装。");
        sync();
    });
    sync();
}

bool UpdatePanel::busy() const { return UpdateInstaller::I().running(); }
// The cast holds because the constructor always stores a ProgressBar in m_bar.
std::optional<double> UpdatePanel::progress() const { return static_cast<ProgressBar *>(m_bar)->value(); }
QString UpdatePanel::stage() const { return m_stage->text(); }

void UpdatePanel::sync()
{
    const UpdateInstaller &in = UpdateInstaller::I();
    const bool isBusy = in.running();
    m_busyBox->setVisible(isBusy);
    // When idle, the bar gets no value and its box is hidden just above, so setValue finds the bar
    // invisible and stops the sweep.
    static_cast<ProgressBar *>(m_bar)->setValue(isBusy ? in.progress() : std::nullopt);
    m_stage->setText(isBusy ? in.stage() : QString());
    // A running attempt clears any earlier error, which hides the error box. m_failedHere is kept.
    if (isBusy)
        m_error.clear();
    m_errorBox->setVisible(!m_error.isEmpty());
    m_errorText->setText(m_error);
    m_note->setVisible(!isBusy);

    m_later->setText(isBusy ? QStringLiteral("后台下载中…") : QStringLiteral("稍后"));
    // While busy, the later button gets an empty handler, so the dialog cannot be dismissed from
    // it.
    m_later->setOnPressed(isBusy ? std::function<void()>() : [this] { later(); });
    // One-click is offered only if the release allows it and no attempt has failed in this panel;
    // otherwise the button opens the download page.
    const bool oneClickOffered = m_info.canOneClick() && !m_failedHere;
    m_main->setText(oneClickOffered ? QStringLiteral("一键升级") : QStringLiteral("去下载"));
    m_main->setIcon(oneClickOffered ? QStringLiteral("system_update_alt") : QStringLiteral("download"));
    // Busy, it refuses presses but stays enabled, so that it keeps the focus.
    m_main->setLoading(isBusy);
    if (oneClickOffered)
        m_main->setOnPressed([this] { oneClick(); });
    else
        m_main->setOnPressed([this] { toDownloadPage(); });
}

void UpdatePanel::oneClick()
{
    // The error is cleared before the start, and sync then reflects whatever state the installer
    // reports.
    m_error.clear();
    UpdateInstaller::I().start(m_info);
    sync();
}

void UpdatePanel::later()
{
    // Dismissing through the watcher comes first, then the dialog closes with result 0.
    UpdateWatcher::I().dismiss();
    LzDialog::finishFrom(this, 0);
}

void UpdatePanel::toDownloadPage()
{
    const QString page = Config::builtinOrigin() + QStringLiteral("/download/");
    // The dialog closes with result 0 before the browser is asked to open the page.
    LzDialog::finishFrom(this, 0);
    openInBrowser(page);
}

namespace {

// Built outside the coroutine: GCC loses the texts of these initializers inside one. The panel is a
// card of its own over the default dimming: no title band, no close button; its head still names
// the dialog.
LzDialogSpec updateDialogSpec(UpdateInfo info)
{
    // The title and subtitle repeat the panel's head texts, so the bare dialog is still named.
    const QString title = QStringLiteral("发现新版本 v") + info.version;
    const QString subtitle = UpdatePanel::headLine(info);
    auto *card = new LzCard(new UpdatePanel(std::move(info)), {.padding = QMargins(14, 14, 14, 14)});
    return {.title = title,
            .subtitle = subtitle,
            .child = card,
            .width = UpdatePanel::kMaxWidth,
            .bare = true,
            .backdrop = QColor::fromRgba(LzDialog::kDefaultBackdrop)};
}

} // namespace

// The dialog's int result is discarded. The task ends when the dialog closes.
QCoro::Task<> showUpdateDialog(QWidget *context, UpdateInfo info)
{
    co_await showLzDialog<int>(context, updateDialogSpec(std::move(info)));
}
