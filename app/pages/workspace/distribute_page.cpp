#include "pages/workspace/distribute_page.h"

#include "core/device_id.h"
#include "core/engine_api.h"
#include "core/platform_api.h"
#include "core/gateway_state.h"
#include "core/json_read.h"
#include "core/launcher.h"
#include "core/log.h"
#include "core/navigation.h"
#include "core/ordered_json.h"
#include "core/platform_name.h"
#include "core/publish_api.h"
#include "core/session.h"
#include "ui/lz_dot.h"
#include "ui/lz.h"
#include "ui/lz_banner.h"
#include "ui/lz_body_state.h"
#include "ui/lz_btn.h"
#include "ui/lz_card.h"
#include "ui/lz_dialog.h"
#include "ui/lz_empty.h"
#include "ui/lz_field.h"
#include "ui/lz_flow_layout.h"
#include "ui/lz_icon.h"
#include "ui/lz_icons.h"
#include "ui/lz_input.h"
#include "ui/lz_page.h"
#include "ui/lz_page_head.h"
#include "ui/lz_section_title.h"
#include "ui/lz_skeleton.h"
#include "ui/lz_spinner.h"
#include "ui/lz_status_dot.h"
#include "ui/lz_tag.h"
#include "ui/lz_text.h"
#include "ui/lz_toast.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <memory>

namespace {

const QString kTag = QStringLiteral("distribute");

QColor rgba(QRgb c) { return QColor::fromRgba(c); }

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// Text and colour of a job status in the recent list.
struct JobLook
{
    QString text;
    QRgb color;
};

JobLook jobLook(const QString &status)
{
    if (status == QLatin1String("done"))
        return {QStringLiteral("已完成"), 0xFF12B76A};
    if (status == QLatin1String("failed"))
        return {QStringLiteral("失败"), 0xFFF04438};
    if (status == QLatin1String("running"))
        return {QStringLiteral("发布中"), 0xFFF79009};
    return {QStringLiteral("排队中"), 0xFFF79009};
}

QString targetKey(const AccountInfo &a) { return a.platform + u'|' + a.account; }

// A target key split at its last "|".
QPair<QString, QString> splitKey(const QString &key)
{
    const qsizetype bar = key.lastIndexOf(u'|');
    if (bar < 0)
        return {key, QString()};
    return {key.left(bar), key.mid(bar + 1)};
}

LzBtn *tinyGhost(const QString &label, const QString &icon, std::function<void()> onPressed)
{
    return new LzBtn(label, std::move(onPressed), {.icon = icon, .kind = LzBtnKind::ghost, .tiny = true});
}

LzText *grey(const QString &text, qreal size = 12.5)
{
    return new LzText(text, {.size = size, .color = rgba(Lz::kMutedText)});
}

QString errorText(const std::exception &e)
{
    if (auto *p = dynamic_cast<const PublishException *>(&e))
        return p->error;
    return QString::fromUtf8(e.what());
}

} // namespace

namespace distribute {

// The mode switch: "本地" and "云端" in a light grey pill; the segment of the service's mode is
// raised. Each segment is a button of its own, found by its text.
class ModeSeg : public QWidget
{
public:
    explicit ModeSeg(std::function<void(const QString &)> onTap, QWidget *parent = nullptr)
        : QWidget(parent), m_onTap(std::move(onTap)), m_anim(new QVariantAnimation(this))
    {
        setFixedSize(2 * kSegW + 8, 36);
        m_anim->setDuration(150);
        m_anim->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_pos = v.toPointF();
            update();
        });
        const QList<QPair<QString, QString>> segs{{QStringLiteral("本地"), QStringLiteral("local")},
                                                  {QStringLiteral("云端"), QStringLiteral("cloud")}};
        for (int i = 0; i < segs.size(); ++i) {
            auto *b = new Segment(segs[i].first, this);
            b->setGeometry(4 + i * kSegW, 4, kSegW, height() - 8);
            const QString value = segs[i].second;
            connect(b, &QAbstractButton::clicked, this, [this, value] {
                if (!m_busy && m_onTap)
                    m_onTap(value);
            });
            m_buttons << b;
            m_values << value;
        }
    }

    // The raised segment is the one whose value equals mode; none for any other mode.
    void setState(const QString &mode, bool busy)
    {
        m_busy = busy;
        const int raised = int(m_values.indexOf(mode));
        for (QAbstractButton *b : m_buttons)
            b->setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
        if (raised == m_raised)
            return;
        m_raised = raised;
        // x: the pill's segment, y: its opacity.
        const QPointF target(raised < 0 ? m_pos.x() : raised, raised < 0 ? 0 : 1);
        const QPointF start = m_pos.y() == 0 ? QPointF(target.x(), 0) : m_pos;
        m_anim->stop();
        if (!isVisible()) {
            m_pos = target;
            update();
            return;
        }
        m_anim->setStartValue(start);
        m_anim->setEndValue(target);
        m_anim->start();
    }

    int raised() const { return m_raised; }
    QString raisedLabel() const { return m_raised < 0 ? QString() : m_buttons[m_raised]->text(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(rgba(Lz::kGrayFill));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        if (m_pos.y() > 0) {
            p.setOpacity(m_pos.y());
            const QRectF pill(4 + m_pos.x() * kSegW, 4, kSegW, height() - 8);
            p.setBrush(QColor(0x14, 0x18, 0x28, 0x14));
            p.drawRoundedRect(pill.translated(0, 1), pill.height() / 2, pill.height() / 2);
            p.setBrush(Qt::white);
            p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
            p.setOpacity(1);
        }
        const QStringList icons{QStringLiteral("desktop_windows"), QStringLiteral("cloud")};
        for (int i = 0; i < m_buttons.size(); ++i) {
            const bool on = i == m_raised;
            const QColor c = on ? rgba(Lz::kBrand) : rgba(Lz::kSecondaryText);
            const QFont f = Lz::font(13, on ? 600 : 500);
            const qreal textW = QFontMetricsF(f).horizontalAdvance(m_buttons[i]->text());
            const qreal w = 15 + 5 + textW;
            const qreal x = 4 + i * kSegW + (kSegW - w) / 2;
            const qreal cy = height() / 2.0;
            LzIcons::paint(p, QRectF(x, cy - 7.5, 15, 15), icons[i], 15, c);
            p.setFont(f);
            p.setPen(c);
            p.drawText(QRectF(x + 20, 0, textW + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, m_buttons[i]->text());
        }
    }

private:
    // A transparent button over its segment: the switch paints the look.
    class Segment : public QAbstractButton
    {
    public:
        Segment(const QString &text, QWidget *parent) : QAbstractButton(parent)
        {
            setText(text);
            setAccessibleName(text);
            setCursor(Qt::PointingHandCursor);
        }

    protected:
        void paintEvent(QPaintEvent *) override {}
    };

    static constexpr int kSegW = 76;
    std::function<void(const QString &)> m_onTap;
    QVariantAnimation *m_anim;
    QList<QAbstractButton *> m_buttons;
    QStringList m_values;
    int m_raised = -1;
    bool m_busy = false;
    QPointF m_pos{0, 0};
};

// A painted button that repaints when the pointer enters or leaves it.
class HoverButton : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;

protected:
    void enterEvent(QEnterEvent *e) override
    {
        QAbstractButton::enterEvent(e);
        update();
    }
    void leaveEvent(QEvent *e) override
    {
        QAbstractButton::leaveEvent(e);
        update();
    }
};

// One asset of the strip: kind icon, name and size; the selected one in the brand colour.
class AssetTile : public HoverButton
{
public:
    AssetTile(const QString &name, const QString &size, bool image, QWidget *parent = nullptr)
        : HoverButton(parent), m_size(size), m_image(image)
    {
        setText(name);
        setAccessibleName(name);
        setFixedSize(170, 88);
        setCursor(Qt::PointingHandCursor);
    }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        setProperty("selected", selected);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor brand = rgba(Lz::kBrand);
        p.setPen(QPen(m_selected ? brand : rgba(Lz::kCardOutline), m_selected ? 1.5 : 1));
        p.setBrush(m_selected ? rgba(Lz::kBrandTint) : (underMouse() ? rgba(0xFFFAFBFD) : QColor(Qt::white)));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 11, 11);
        const QColor iconColor = m_selected ? brand : rgba(Lz::kSecondaryText);
        LzIcons::paint(p, QRectF(12, 12, 24, 24), m_image ? QStringLiteral("image") : QStringLiteral("movie"), 24,
                       iconColor);
        const QFont nameFont = Lz::font(13, 600);
        p.setFont(nameFont);
        p.setPen(m_selected ? brand : rgba(Lz::kText));
        const QRectF nameRect(12, 44, width() - 24, 18);
        p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(nameFont).elidedText(text(), Qt::ElideRight, nameRect.width()));
        p.setFont(Lz::font(12));
        p.setPen(rgba(Lz::kMutedText));
        p.drawText(QRectF(12, 64, width() - 24, 16), Qt::AlignLeft | Qt::AlignVCenter, m_size);
    }

private:
    QString m_size;
    bool m_image;
    bool m_selected = false;
};

// One target account: state icon, platform name and nickname. The fill and outline fade over 130 ms.
class TargetChip : public QAbstractButton
{
public:
    TargetChip(const QString &platform, const QString &nickname, bool valid, QWidget *parent = nullptr)
        : QAbstractButton(parent), m_platform(platform), m_nick(nickname), m_valid(valid),
          m_fade(new QVariantAnimation(this))
    {
        setText(platform + u' ' + sub());
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(34);
        m_fade->setDuration(130);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_t = v.toReal();
            update();
        });
        m_from = m_to = colours();
    }

    bool isSelected() const { return m_selected; }
    bool isValid() const { return m_valid; }

    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_from = current();
        m_selected = selected;
        m_to = colours();
        m_fade->stop();
        if (!isVisible()) {
            m_t = 1;
            update();
            return;
        }
        m_t = 0;
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        m_fade->start();
    }

    QSize sizeHint() const override
    {
        const qreal w = 12 + 16 + 6 + QFontMetricsF(nameFont()).horizontalAdvance(m_platform) + 6 +
                        QFontMetricsF(subFont()).horizontalAdvance(sub()) + 12;
        return {int(std::ceil(w)), 34};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto [fill, border] = current();
        p.setPen(QPen(border, m_selected ? 1.3 : 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 17, 17);
        QString icon = QStringLiteral("radio_button_unchecked");
        QColor iconColor = rgba(0xFFB8BECC);
        if (!m_valid) {
            icon = QStringLiteral("warning_amber");
            iconColor = rgba(Lz::kWarning);
        } else if (m_selected) {
            icon = QStringLiteral("check_circle");
            iconColor = rgba(Lz::kBrand);
        }
        qreal x = 12;
        LzIcons::paint(p, QRectF(x, 9, 16, 16), icon, 16, iconColor);
        x += 22;
        p.setFont(nameFont());
        p.setPen(!m_valid ? rgba(Lz::kMutedText) : m_selected ? rgba(Lz::kBrand) : rgba(Lz::kText));
        const qreal nameW = QFontMetricsF(nameFont()).horizontalAdvance(m_platform);
        p.drawText(QRectF(x, 0, nameW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_platform);
        x += nameW + 6;
        p.setFont(subFont());
        p.setPen(m_valid ? rgba(Lz::kSecondaryText) : rgba(Lz::kWarning));
        p.drawText(QRectF(x, 0, width() - x - 10, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(subFont()).elidedText(sub(), Qt::ElideRight, width() - x - 10));
    }

private:
    struct Look
    {
        QColor fill;
        QColor border;
    };

    QString sub() const { return m_valid ? m_nick : QStringLiteral("需重新登录"); }
    static QFont nameFont() { return Lz::font(13, 600); }
    static QFont subFont() { return Lz::font(12.5); }

    // A selected chip keeps the selected fill and outline even when its account is no longer valid.
    Look colours() const
    {
        if (m_selected)
            return {rgba(Lz::kBrandTint), rgba(Lz::kBrand)};
        if (!m_valid)
            return {rgba(Lz::kGrayFill), rgba(Lz::kCardOutline)};
        return {Qt::white, rgba(Lz::kCardOutline)};
    }
    Look current() const { return {mix(m_from.fill, m_to.fill, m_t), mix(m_from.border, m_to.border, m_t)}; }

    QString m_platform;
    QString m_nick;
    bool m_valid;
    bool m_selected = false;
    QVariantAnimation *m_fade;
    Look m_from;
    Look m_to;
    qreal m_t = 1;
};

// A platform of the engine without accounts yet: its badge, name and an add icon.
class PlatformChip : public HoverButton
{
public:
    PlatformChip(const PlatformInfo &p, QWidget *parent = nullptr) : HoverButton(parent), m_color(rgba(p.color))
    {
        setText(p.name);
        setAccessibleName(p.name);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(32);
    }

    QSize sizeHint() const override
    {
        return {int(std::ceil(10 + 18 + 7 + QFontMetricsF(Lz::font(13, 500)).horizontalAdvance(text()) + 6 + 15 + 10)),
                32};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(underMouse() ? rgba(Lz::kBrandOutline) : rgba(Lz::kCardOutline), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        QColor tint = m_color;
        tint.setAlpha(31);
        const QRectF badge(10, 7, 18, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(badge, 5, 5);
        if (!text().isEmpty()) {
            p.setPen(m_color);
            p.setFont(Lz::font(11, 700));
            // The first character, a surrogate pair kept whole.
            const QString first = text().left(text().at(0).isHighSurrogate() ? 2 : 1);
            p.drawText(badge, Qt::AlignCenter, first);
        }
        p.setPen(rgba(Lz::kText));
        p.setFont(Lz::font(13, 500));
        const qreal w = QFontMetricsF(Lz::font(13, 500)).horizontalAdvance(text());
        p.drawText(QRectF(35, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        LzIcons::paint(p, QRectF(35 + w + 6, 8.5, 15, 15), QStringLiteral("add"), 15, rgba(Lz::kBrand));
    }

private:
    QColor m_color;
};

// One recent job: status dot, title, where it runs, status and creation time. Updated in place.
class JobRow : public QWidget
{
public:
    explicit JobRow(QWidget *parent = nullptr)
        : QWidget(parent), m_dot(new LzDot({}, 7)), m_title(new LzText(QString(), {.size = 13, .weight = 500, .color = rgba(Lz::kText)})),
          m_where(new LzTag(QString(), LzTagTone::gray)), m_status(new LzText(QString(), {.size = 12.5, .weight = 500})),
          m_time(grey(QString(), 12))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(2, 8, 2, 8);
        row->setSpacing(10);
        row->addWidget(m_dot, 0, Qt::AlignVCenter);
        row->addWidget(m_title, 1, Qt::AlignVCenter);
        row->addWidget(m_where, 0, Qt::AlignVCenter);
        row->addWidget(m_status, 0, Qt::AlignVCenter);
        row->addWidget(m_time, 0, Qt::AlignVCenter);
        m_title->setMinimumWidth(60);
    }

    void set(const PublishJob &job)
    {
        const JobLook look = jobLook(job.status);
        m_dot->setColor(rgba(look.color));
        m_title->setText(job.title.isEmpty() ? QStringLiteral("未命名素材") : job.title);
        m_where->setText(job.mode == QLatin1String("local") ? QStringLiteral("本地") : QStringLiteral("云端"));
        m_status->setText(look.text);
        m_status->setColor(rgba(look.color));
        m_time->setText(DistributePage::jobTime(job.createdAt));
    }

private:
    LzDot *m_dot;
    LzText *m_title;
    LzTag *m_where;
    LzText *m_status;
    LzText *m_time;
};

// A spinner centred in its area.
class SpinnerArea : public QWidget
{
public:
    explicit SpinnerArea(int height, QWidget *parent = nullptr) : QWidget(parent), m_spinner(new LzSpinner(this))
    {
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_spinner->paint(p, QRectF(width() / 2.0 - 11, height() / 2.0 - 11, 22, 22), 2.4, rgba(Lz::kBrand));
    }
    void showEvent(QShowEvent *) override { m_spinner->setRunning(true); }
    void hideEvent(QHideEvent *) override { m_spinner->setRunning(false); }

private:
    LzSpinner *m_spinner;
};

} // namespace distribute

using namespace distribute;

// ---- texts ----

QString DistributePage::sizeText(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("0 MB");
    if (bytes < 1048576)
        return QString::number(qRound64(bytes / 1024.0)) + QStringLiteral(" KB");
    if (bytes < 10485760)
        return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(bytes / 1048576.0, 'f', 0) + QStringLiteral(" MB");
}

QString DistributePage::jobTime(const QString &createdAt)
{
    return createdAt.size() > 16 ? createdAt.mid(5, 11) : createdAt;
}

QString DistributePage::deviceName()
{
    QString name;
    if (qEnvironmentVariableIsSet("COMPUTERNAME"))
        name = qEnvironmentVariable("COMPUTERNAME");
    else
        name = QHostInfo::localHostName();
    if (name.isEmpty())
        return QStringLiteral("本机");
    return name.left(40);
}

QString DistributePage::bindCode(const QString &typed)
{
    return typed.trimmed().toUpper();
}

QStringList DistributePage::jobPlatforms(const QStringList &targets, const QList<AccountInfo> &accounts)
{
    QStringList out;
    if (!targets.isEmpty()) {
        for (const QString &key : targets) {
            const QString platform = splitKey(key).first;
            if (!out.contains(platform))
                out << platform;
        }
        return out;
    }
    for (const AccountInfo &a : accounts)
        if (a.valid && !out.contains(a.platform))
            out << a.platform;
    return out;
}

OrderedJson DistributePage::localBody(const QString &file, const QString &title, const QStringList &targets)
{
    OrderedJson list = OrderedJson::array();
    for (const QString &key : targets) {
        const auto [platform, account] = splitKey(key);
        list.append(OrderedJson::object({{QStringLiteral("platform"), platform}, {QStringLiteral("account"), account}}));
    }
    return OrderedJson::object({{QStringLiteral("file"), file},
                                {QStringLiteral("title"), title},
                                {QStringLiteral("description"), ""},
                                {QStringLiteral("tags"), OrderedJson::array()},
                                {QStringLiteral("kind"), "video"},
                                {QStringLiteral("schedule"), ""},
                                {QStringLiteral("targets"), list}});
}

// ---- construction ----

DistributePage::DistributePage(QWidget *parent) : QWidget(parent)
{
    onAccounts = [] { shellNavigate().set(QStringLiteral("accounts")); };
    onContent = [] { shellNavigate().set(QStringLiteral("content")); };

    m_refresh = new LzBtn(QStringLiteral("刷新"), [this] { load(); },
                          {.icon = QStringLiteral("refresh"), .kind = LzBtnKind::ghost, .small = true});
    auto *head = new LzPageHead(QStringLiteral("一键发布"), QStringLiteral("一条内容，同时发到你所有平台账号"),
                                QStringLiteral("rocket_launch"), {m_refresh});

    auto *workspace = new QWidget;
    auto *col = new QVBoxLayout(workspace);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(14);
    col->addWidget(buildStateBar());
    col->addWidget(buildPublishCard());
    col->addWidget(buildRecentCard());
    col->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(workspace);
    scroll->viewport()->setAutoFillBackground(false);
    workspace->setAutoFillBackground(false);

    auto *loading = new QWidget;
    auto *loadingCol = new QVBoxLayout(loading);
    loadingCol->setContentsMargins(0, 0, 0, 0);
    loadingCol->addStretch(1);
    loadingCol->addWidget(new LzSkeleton(160));
    loadingCol->addStretch(1);

    m_body = new LzBodyState(scroll, loading);

    auto *frame = new QWidget;
    auto *frameCol = new QVBoxLayout(frame);
    frameCol->setContentsMargins(0, 0, 0, 0);
    frameCol->setSpacing(14);
    frameCol->addWidget(head);
    frameCol->addWidget(m_body, 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new LzPage(frame, 1080, true));
    rebuild();
}

DistributePage::~DistributePage() = default;

QWidget *DistributePage::buildStateBar()
{
    m_dot = new LzStatusDot(false, QStringLiteral("未连接"));
    m_modeTitle = new LzText(QString(), {.size = 15, .weight = 600, .color = rgba(Lz::kText)});
    m_modeLine = grey(QString(), 12.5);
    m_seg = new ModeSeg([this](const QString &mode) { switchMode(mode); });

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(m_modeTitle);
    texts->addWidget(m_modeLine);

    auto *left = new QHBoxLayout;
    left->setSpacing(12);
    left->addWidget(m_dot, 0, Qt::AlignVCenter);
    left->addLayout(texts, 1);

    auto *card = new LzCard(nullptr, {.padding = QMargins(16, 14, 16, 14)});
    m_stateRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_stateRow->setSpacing(12);
    m_stateRow->addLayout(left, 1);
    m_stateRow->addWidget(m_seg, 0, Qt::AlignVCenter);
    card->body()->addLayout(m_stateRow);
    return card;
}

QWidget *DistributePage::buildPublishCard()
{
    auto *card = new LzCard(nullptr, {.padding = QMargins(18, 16, 18, 18)});
    QVBoxLayout *col = card->body();
    col->setSpacing(0);

    m_refreshAssets = tinyGhost(QStringLiteral("刷新素材"), QStringLiteral("refresh"), [this] { loadAssets(); });
    m_cardTitle = new LzSectionTitle(QStringLiteral("一步发布"), QStringLiteral("send"), m_refreshAssets,
                                     QStringLiteral("跑在本机"));
    col->addWidget(m_cardTitle);

    m_engineBanner = new LzBanner(QStringLiteral("本地引擎没连上。去「设置」把引擎地址填好，或者先启动网关，再来这里发布。"),
                                  QStringLiteral("cable"), LzTagTone::orange);
    col->addWidget(m_engineBanner);
    col->addSpacing(12);

    col->addWidget(new LzText(QStringLiteral("选一条素材"), {.size = 13, .weight = 600, .color = rgba(Lz::kText)}));
    col->addSpacing(8);

    auto *assets = new QWidget;
    auto *assetCol = new QVBoxLayout(assets);
    assetCol->setContentsMargins(0, 0, 0, 0);
    m_assetSpinner = new SpinnerArea(74);
    m_localEmpty = new LzEmpty(QStringLiteral("本机还没有素材"), QStringLiteral("内容库里的文件会出现在这里；也可以直接去内容库上传"),
                               QStringLiteral("video_collection"),
                               new LzBtn(QStringLiteral("去内容库"), [this] { if (onContent) onContent(); },
                                         {.kind = LzBtnKind::primary, .small = true}));
    m_cloudEmpty = new LzEmpty(
        QStringLiteral("云端还没有素材"), QStringLiteral("云端素材在网页的「一键发布 → 云端内容区」上传"),
        QStringLiteral("cloud_off"),
        new LzBtn(QStringLiteral("去网页上传"),
                  [] { openInBrowser(Session::I().origin() + QStringLiteral("/console/pages/publish.php")); },
                  {.kind = LzBtnKind::primary, .small = true}));
    auto *stripScroll = new QScrollArea;
    stripScroll->setFrameShape(QFrame::NoFrame);
    stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    stripScroll->setWidgetResizable(true);
    stripScroll->setFixedHeight(88 + 12);
    m_strip = new QWidget;
    auto *stripRow = new QHBoxLayout(m_strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(9);
    stripRow->addStretch(1);
    stripScroll->setWidget(m_strip);
    // setWidget() turns the filling on: the strip shows the card through.
    m_strip->setAutoFillBackground(false);
    stripScroll->viewport()->setAutoFillBackground(false);
    stripScroll->setAutoFillBackground(false);
    m_stripArea = stripScroll;
    for (QWidget *pane : {m_assetSpinner, m_localEmpty, m_cloudEmpty, m_stripArea})
        assetCol->addWidget(pane);
    col->addWidget(assets);
    col->addSpacing(14);

    m_title = lzInput(QStringLiteral("这条内容的标题"));
    col->addWidget(new LzField(QStringLiteral("标题"), m_title, QStringLiteral("不填就用文件名")));
    col->addSpacing(14);

    m_targetCount = grey(QString(), 12.5);
    m_allBtn = tinyGhost(QStringLiteral("全选"), QString(), [this] { toggleAll(); });
    auto *targetsHead = new QHBoxLayout;
    targetsHead->setSpacing(8);
    targetsHead->addWidget(new LzText(QStringLiteral("发布目标"), {.size = 13, .weight = 600, .color = rgba(Lz::kText)}));
    targetsHead->addWidget(m_targetCount);
    targetsHead->addStretch(1);
    targetsHead->addWidget(m_allBtn);
    targetsHead->addWidget(tinyGhost(QStringLiteral("管理账号"), QStringLiteral("people"), [this] { goAccounts(); }));
    col->addLayout(targetsHead);
    col->addSpacing(8);

    m_chipBox = new QWidget;
    new LzFlowLayout(7, 7, m_chipBox);
    col->addWidget(m_chipBox);
    m_invalidLine = new LzText(QString(), {.size = 12.5, .color = rgba(Lz::kWarning)});
    col->addSpacing(6);
    col->addWidget(m_invalidLine);

    m_matrix = new QWidget;
    auto *matrixCol = new QVBoxLayout(m_matrix);
    matrixCol->setContentsMargins(0, 0, 0, 0);
    matrixCol->setSpacing(10);
    auto *matrixHead = new QHBoxLayout;
    matrixHead->setSpacing(7);
    matrixHead->addWidget(new LzIcon(QStringLiteral("info"), 16, rgba(Lz::kWarning)), 0, Qt::AlignTop);
    m_matrixText = new LzText(QString(), {.size = 12.5, .color = rgba(Lz::kSecondaryText), .maxLines = 0});
    matrixHead->addWidget(m_matrixText, 1);
    matrixCol->addLayout(matrixHead);
    m_matrixChips = new QWidget;
    new LzFlowLayout(7, 7, m_matrixChips);
    matrixCol->addWidget(m_matrixChips);
    col->addWidget(m_matrix);
    col->addSpacing(16);

    m_publishBtn = new LzBtn(QString(), [this] { publish(); }, {.icon = QStringLiteral("rocket_launch")});
    m_bindBtn = new LzBtn(QStringLiteral("绑定这台电脑"), [this] { bindDevice(); },
                          {.icon = QStringLiteral("key"), .kind = LzBtnKind::ghost, .small = true});
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(m_publishBtn);
    buttons->addWidget(m_bindBtn);
    buttons->addStretch(1);
    m_hint = new LzText(QString(), {.size = 12, .color = rgba(Lz::kMutedText), .maxLines = 2});
    m_actionRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_actionRow->setSpacing(10);
    m_actionRow->addLayout(buttons, 1);
    m_actionRow->addWidget(m_hint, 0, Qt::AlignVCenter);
    col->addLayout(m_actionRow);
    return card;
}

QWidget *DistributePage::buildRecentCard()
{
    auto *card = new LzCard(nullptr, {.padding = QMargins(18, 16, 18, 12)});
    QVBoxLayout *col = card->body();
    col->setSpacing(0);
    col->addWidget(new LzSectionTitle(QStringLiteral("最近提交"), QStringLiteral("history"),
                                      tinyGhost(QStringLiteral("刷新"), QString(), [this] { refreshJobs(); }),
                                      QStringLiteral("网页和客户端发起的都在这里")));
    m_noJobs = grey(QStringLiteral("还没有提交过发布任务"), 12.5);
    col->addWidget(m_noJobs);
    m_jobList = new QVBoxLayout;
    m_jobList->setSpacing(0);
    col->addLayout(m_jobList);
    return card;
}

// ---- reading the shared state ----

PublishApi DistributePage::api() const
{
    return PublishApi(Session::I().origin());
}

QString DistributePage::token()
{
    return Session::I().token().value_or(QString());
}

bool DistributePage::cardLocal() const
{
    return m_status && m_status->isLocal();
}

QList<AccountInfo> DistributePage::validAccounts() const
{
    QList<AccountInfo> out;
    for (const AccountInfo &a : GatewayState::I().accounts())
        if (a.valid)
            out << a;
    return out;
}

QString DistributePage::raisedSegment() const
{
    return m_seg->raisedLabel();
}

void DistributePage::goAccounts()
{
    if (onAccounts)
        onAccounts();
}

// ---- drawing ----

void DistributePage::rebuild()
{
    m_refresh->setEnabled(!m_loading);
    m_refresh->setOnPressed(m_loading ? std::function<void()>() : [this] { load(); });
    if (m_loading) {
        if (m_body->mode() != LzBodyMode::loading)
            m_body->showLoading();
        return;
    }
    if (m_error) {
        if (m_body->mode() != LzBodyMode::empty || m_body->current() != m_errorCard) {
            auto *retry = new LzBtn(QStringLiteral("重试"), [this] { load(); }, {.kind = LzBtnKind::primary, .small = true});
            m_body->showEmpty(QStringLiteral("读不到服务状态"), *m_error, QStringLiteral("cloud_off"), retry);
            m_errorCard = m_body->current();
        }
        return;
    }
    m_errorCard = nullptr;
    rebuildStateBar();
    rebuildPublishCard();
    rebuildJobs();
    if (m_body->mode() != LzBodyMode::content)
        m_body->showContent();
}

void DistributePage::rebuildStateBar()
{
    const PublishState s = m_status.value_or(PublishState{});
    const bool local = s.isLocal();
    const bool ok = local ? s.local.online : s.cloud.status == 1;
    m_dot->setState(ok, ok ? QStringLiteral("运行中") : QStringLiteral("未连接"), m_busy);
    m_modeTitle->setText(local ? QStringLiteral("本地客户端模式") : QStringLiteral("云空间托管模式"));
    QString line;
    if (local)
        line = s.local.online ? QStringLiteral("执行器：") +
                                    (s.local.deviceName.isEmpty() ? QStringLiteral("本机") : s.local.deviceName) +
                                    QStringLiteral("　最后心跳 ") + s.local.lastSeen
                              : QStringLiteral("客户端在线时会自动显示在这里");
    else if (s.cloud.status == 1)
        line = QStringLiteral("主机：") + (s.cloud.host.isEmpty() ? QStringLiteral("分配中") : s.cloud.host);
    else
        line = s.cloud.statusText;
    m_modeLine->setText(line);
    m_seg->setState(s.mode, m_busy);
}

void DistributePage::rebuildPublishCard()
{
    const bool local = cardLocal();
    m_cardTitle->subLabel()->setText(local ? QStringLiteral("跑在本机") : QStringLiteral("交给云端主机"));
    m_refreshAssets->setEnabled(!m_assetsLoading);
    m_refreshAssets->setOnPressed(m_assetsLoading ? std::function<void()>() : [this] { loadAssets(); });
    m_engineBanner->setVisible(local && !GatewayState::I().ready());
    rebuildAssets();
    rebuildTargets();
    if (local)
        m_publishBtn->setText(QStringLiteral("发布到 %1 个账号").arg(m_targets.size()));
    else
        m_publishBtn->setText(QStringLiteral("加入云端队列"));
    m_publishBtn->setLoading(m_busy);
    m_publishBtn->updateGeometry();
    m_bindBtn->setVisible(local);
    m_hint->setText(local ? QStringLiteral("由本机引擎执行，发完可以在「任务中心」看日志")
                          : QStringLiteral("由云端执行器执行，关掉电脑也会继续"));
}

void DistributePage::rebuildAssets()
{
    const bool local = cardLocal();
    if (m_assetsLoading) {
        showAssetPane(m_assetSpinner);
        return;
    }
    if (local ? m_uploads.isEmpty() : m_assets.isEmpty()) {
        showAssetPane(local ? m_localEmpty : m_cloudEmpty);
        return;
    }
    // The tiles are made again only when the list changed; otherwise only the selection moves.
    QStringList signature{local ? QStringLiteral("local") : QStringLiteral("cloud")};
    struct TileData
    {
        QString name;
        QString size;
        bool image;
        QString path;
        qint64 id;
    };
    QList<TileData> tiles;
    if (local) {
        for (const AssetInfo &u : m_uploads)
            tiles.append({u.name, sizeText(u.size), u.kind == QLatin1String("image"), u.path, 0});
    } else {
        for (const PublishAsset &a : m_assets)
            tiles.append({a.name, sizeText(a.size), a.kind == QLatin1String("image"), QString(), a.id});
    }
    for (const TileData &t : tiles)
        signature << t.name + u'\x1f' + t.size + u'\x1f' + QString::number(t.image) + u'\x1f' + t.path + u'\x1f' +
                         QString::number(t.id);
    if (signature != m_tileSignature) {
        qDeleteAll(m_tiles);
        m_tiles.clear();
        auto *row = static_cast<QHBoxLayout *>(m_strip->layout());
        for (const TileData &t : tiles) {
            auto *tile = new AssetTile(t.name, t.size, t.image);
            const QString path = t.path;
            const qint64 id = t.id;
            connect(tile, &QAbstractButton::clicked, this, [this, path, id] { tapTile(path, id); });
            row->insertWidget(row->count() - 1, tile);
            m_tiles << tile;
        }
        m_tileSignature = signature;
    }
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setSelected(local ? (m_file && *m_file == tiles[i].path) : (m_assetId != 0 && m_assetId == tiles[i].id));
    showAssetPane(m_stripArea);
}

void DistributePage::showAssetPane(QWidget *pane)
{
    // Only the shown pane takes room, so the card is as tall as what it shows.
    for (QWidget *w : {m_assetSpinner, m_localEmpty, m_cloudEmpty, m_stripArea})
        if (w != pane)
            w->hide();
    pane->show();
}

void DistributePage::rebuildTargets()
{
    const QList<AccountInfo> &accounts = GatewayState::I().accounts();
    const int valid = int(validAccounts().size());
    m_targetCount->setText(QStringLiteral("%1/%2").arg(m_targets.size()).arg(valid));
    m_allBtn->setVisible(valid > 0);
    m_allBtn->setText(m_targets.size() == valid ? QStringLiteral("全不选") : QStringLiteral("全选"));
    m_allBtn->updateGeometry();

    const bool empty = accounts.isEmpty();
    m_chipBox->setVisible(!empty);
    m_matrix->setVisible(empty);
    if (empty) {
        m_invalidLine->hide();
        m_matrixText->setText(cardLocal() ? QStringLiteral("还没有登录任何平台账号。扫码登录一次，之后就能在这里一键分发。")
                                          : QStringLiteral("云端主机上还没有平台账号。账号登录态跟着执行器走，需要先登录。"));
        QStringList signature;
        for (const PlatformInfo &p : GatewayState::I().platforms())
            signature << p.key + u'\x1f' + p.name + u'\x1f' + QString::number(p.color);
        if (signature != m_matrixSignature) {
            QLayout *flow = m_matrixChips->layout();
            while (QLayoutItem *item = flow->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            for (const PlatformInfo &p : GatewayState::I().platforms()) {
                auto *chip = new PlatformChip(p);
                connect(chip, &QAbstractButton::clicked, this, [this] { goAccounts(); });
                flow->addWidget(chip);
            }
            m_matrixSignature = signature;
        }
        return;
    }

    QStringList signature;
    for (const AccountInfo &a : accounts)
        signature << targetKey(a) + u'\x1f' + a.nickname + u'\x1f' + QString::number(a.valid) + u'\x1f' +
                         platformName(a.platform);
    if (signature != m_chipSignature) {
        qDeleteAll(m_chips);
        m_chips.clear();
        for (const AccountInfo &a : accounts) {
            auto *chip = new TargetChip(platformName(a.platform), a.nickname.isEmpty() ? a.account : a.nickname, a.valid);
            chip->setProperty("targetKey", targetKey(a));
            connect(chip, &QAbstractButton::clicked, this, [this, a] { tapChip(a); });
            m_chipBox->layout()->addWidget(chip);
            m_chips << chip;
        }
        m_chipSignature = signature;
    }
    for (TargetChip *chip : m_chips)
        chip->setSelected(m_targets.contains(chip->property("targetKey").toString()));
    const int invalid = int(accounts.size()) - valid;
    m_invalidLine->setVisible(invalid > 0);
    m_invalidLine->setText(QStringLiteral("有 %1 个账号登录态失效，点击后去重新扫码").arg(invalid));
}

void DistributePage::rebuildJobs()
{
    m_noJobs->setVisible(m_jobs.isEmpty());
    while (m_jobRows.size() > m_jobs.size())
        delete m_jobRows.takeLast();
    while (m_jobRows.size() < m_jobs.size()) {
        auto *row = new JobRow;
        m_jobList->addWidget(row);
        m_jobRows << row;
    }
    for (int i = 0; i < m_jobs.size(); ++i)
        m_jobRows[i]->set(m_jobs[i]);
}

void DistributePage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        load();
    }
}

void DistributePage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    applyWidth();
}

void DistributePage::applyWidth()
{
    // Under 700 the hint goes under the buttons and the mode switch under the state.
    const bool narrow = width() < 700;
    m_actionRow->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_actionRow->setAlignment(m_hint, narrow ? Qt::AlignLeft : Qt::AlignVCenter);
    m_stateRow->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_stateRow->setAlignment(m_seg, narrow ? Qt::AlignLeft : Qt::AlignVCenter);
}

// ---- taps ----

void DistributePage::tapTile(const QString &path, qint64 id)
{
    if (cardLocal())
        m_file = path;
    else
        m_assetId = id;
    rebuild();
}

void DistributePage::tapChip(const AccountInfo &account)
{
    if (!account.valid) {
        lzToast(this, QStringLiteral("「%1」登录态已失效，去账号矩阵重新扫码").arg(platformName(account.platform)));
        goAccounts();
        return;
    }
    const QString key = targetKey(account);
    if (!m_targets.removeOne(key))
        m_targets << key;
    rebuild();
}

void DistributePage::toggleAll()
{
    const QList<AccountInfo> valid = validAccounts();
    const bool all = m_targets.size() == valid.size();
    m_targets.clear();
    if (!all)
        for (const AccountInfo &a : valid)
            if (!m_targets.contains(targetKey(a)))
                m_targets << targetKey(a);
    rebuild();
}

void DistributePage::pruneTargets()
{
    QStringList kept;
    for (const QString &key : m_targets)
        for (const AccountInfo &a : GatewayState::I().accounts())
            if (a.valid && targetKey(a) == key) {
                kept << key;
                break;
            }
    if (kept.size() != m_targets.size()) {
        Log::i(kTag, QStringLiteral("%1 个发布目标已不可用，不再发送").arg(m_targets.size() - kept.size()));
        m_targets = kept;
        rebuild();
    }
}

// ---- work ----

QCoro::Task<> DistributePage::load()
{
    const LoadGen::Ticket ticket = m_loads.start(this);
    const PublishApi api = this->api();
    const QString token = DistributePage::token();
    m_loading = true;
    m_error.reset();
    rebuild();
    std::optional<QString> error;
    try {
        const PublishState state = co_await api.status(token);
        if (ticket.stale())
            co_return;
        m_status = state;
        m_mode = state.isCloud() ? QStringLiteral("cloud") : QStringLiteral("local");
        co_await loadAssets();
        if (ticket.stale())
            co_return;
        const QList<PublishJob> jobs = co_await api.jobs(token);
        if (ticket.stale())
            co_return;
        m_jobs = jobs;
    } catch (const PublishException &e) {
        error = e.needLogin ? QStringLiteral("登录已失效，请重新登录") : e.error;
    } catch (const std::exception &e) {
        error = QStringLiteral("连不上平台：") + QString::fromUtf8(e.what());
    }
    if (ticket.stale())
        co_return;
    if (error) {
        Log::w(kTag, *error);
        m_error = error;
    }
    m_loading = false;
    rebuild();
}

QCoro::Task<> DistributePage::loadAssets()
{
    const LoadGen::Ticket ticket = m_assetLoads.start(this);
    const QString mode = m_mode;
    const std::optional<Api> client = GatewayState::I().api();
    const bool ready = GatewayState::I().ready();
    const PublishApi api = this->api();
    const QString token = DistributePage::token();
    m_assetsLoading = true;
    rebuild();
    try {
        if (mode == QLatin1String("local")) {
            if (!client || !ready) {
                m_uploads.clear();
            } else {
                const QList<AssetInfo> list = co_await PlatformApi(client).assets();
                if (ticket.stale())
                    co_return;
                m_uploads = list;
            }
        } else {
            const QList<PublishAsset> list = co_await api.assets(token);
            if (ticket.stale())
                co_return;
            m_assets = list;
        }
    } catch (const std::exception &e) {
        if (ticket.stale())
            co_return;
        Log::w(kTag, QStringLiteral("素材列表读取失败：") + QString::fromUtf8(e.what()));
    }
    if (ticket.stale())
        co_return;
    m_assetsLoading = false;
    rebuild();
}

QCoro::Task<> DistributePage::switchMode(QString mode)
{
    if (!m_status || m_status->mode == mode || m_busy)
        co_return;
    QPointer<DistributePage> self(this);
    const PublishApi api = this->api();
    const QString token = DistributePage::token();
    m_busy = true;
    rebuild();
    try {
        const PublishState state = co_await api.switchMode(mode, token);
        if (!self)
            co_return;
        m_status = state;
        m_mode = mode;
        m_file.reset();
        m_assetId = 0;
        rebuild();
        co_await loadAssets();
        if (!self)
            co_return;
        lzToast(this, mode == QLatin1String("local") ? QStringLiteral("已切到本地模式") : QStringLiteral("已切到云空间模式"));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Log::w(kTag, QStringLiteral("切换模式失败：") + errorText(e));
        lzToast(this, errorText(e));
    }
    if (!self)
        co_return;
    m_busy = false;
    rebuild();
}

QCoro::Task<> DistributePage::bindDevice()
{
    QPointer<DistributePage> self(this);
    auto typed = std::make_shared<QString>();
    auto *form = new QWidget;
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    LzInput *input = lzInput(QStringLiteral("AB12CD34"));
    connect(input, &LzInput::textChanged, form, [typed](const QString &t) { *typed = t; });
    col->addWidget(new LzField(QStringLiteral("绑定码"), input, QStringLiteral("8 位，字母数字混排，忽略大小写")));
    col->addWidget(new LzBanner(QStringLiteral("绑定只是把这台电脑和执行器配对上，不上传任何素材。"), QStringLiteral("info"),
                                LzTagTone::brand));
    LzDialogSpec dialogSpec;
    dialogSpec.title = QStringLiteral("绑定这台电脑");
    dialogSpec.subtitle = QStringLiteral("在网页「一键发布 → 本地内容区」生成 8 位绑定码，输在这里");
    dialogSpec.child = form;
    dialogSpec.actions << LzDialog::action(QStringLiteral("取消"), false, {.kind = LzBtnKind::ghost, .small = true})
                 << LzDialog::action(QStringLiteral("绑定"), true, {.kind = LzBtnKind::primary, .small = true});
    dialogSpec.width = 400;
    const std::optional<bool> yes = co_await showLzDialog<bool>(this, std::move(dialogSpec));
    if (!self || !yes.value_or(false))
        co_return;
    const PublishApi api = this->api();
    const QString code = bindCode(*typed);
    const QString name = deviceName();
    m_busy = true;
    rebuild();
    try {
        const QString id = co_await DeviceId::get();
        const QJsonObject reply = co_await api.bindClaim(code, id, name);
        if (!self)
            co_return;
        const QJsonValue user = reply.value(QStringLiteral("user"));
        const QJsonValue username = user.toObject().value(QStringLiteral("username"));
        lzToast(this, QStringLiteral("绑定成功：") + (username.isUndefined() || username.isNull() ? QString() : jsonTextForm(username)));
        co_await load();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Log::w(kTag, QStringLiteral("绑定失败：") + errorText(e));
        lzToast(this, errorText(e));
    }
    if (!self)
        co_return;
    m_busy = false;
    rebuild();
}

QCoro::Task<> DistributePage::publish()
{
    if (!m_status || m_busy)
        co_return;
    if (m_status->isCloud())
        co_await publishCloud();
    else if (m_status->isLocal())
        co_await publishLocal();
    else
        // The service named neither mode: nothing can say truthfully where the work would run.
        lzToast(this, QStringLiteral("先在上面选本地或云端模式"));
}

QCoro::Task<> DistributePage::publishCloud()
{
    if (m_assetId == 0) {
        lzToast(this, QStringLiteral("先在云端内容区选一条素材"));
        co_return;
    }
    const bool hadTargets = !m_targets.isEmpty();
    pruneTargets();
    if (hadTargets && m_targets.isEmpty()) {
        lzToast(this, QStringLiteral("至少勾一个发布目标"));
        co_return;
    }
    QPointer<DistributePage> self(this);
    const PublishApi api = this->api();
    const QString token = DistributePage::token();
    const qint64 assetId = m_assetId;
    const QStringList platforms = jobPlatforms(m_targets, GatewayState::I().accounts());
    const QString title = m_title->text().trimmed();
    m_busy = true;
    rebuild();
    try {
        co_await api.createJob(assetId, platforms, title, token);
        if (!self)
            co_return;
        lzToast(this, QStringLiteral("已加入云端发布队列"));
        const QList<PublishJob> jobs = co_await api.jobs(token);
        if (!self)
            co_return;
        m_jobs = jobs;
        rebuild();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Log::w(kTag, QStringLiteral("云端发布失败：") + errorText(e));
        lzToast(this, errorText(e));
    }
    if (!self)
        co_return;
    m_busy = false;
    rebuild();
}

QCoro::Task<> DistributePage::publishLocal()
{
    if (!m_file) {
        lzToast(this, QStringLiteral("先选一条素材"));
        co_return;
    }
    if (m_targets.isEmpty()) {
        lzToast(this, QStringLiteral("至少勾一个发布目标"));
        co_return;
    }
    const std::optional<Api> client = GatewayState::I().api();
    if (!client || !GatewayState::I().ready()) {
        lzToast(this, QStringLiteral("本地引擎没连上，先去设置里连一下"));
        co_return;
    }
    pruneTargets();
    if (m_targets.isEmpty()) {
        lzToast(this, QStringLiteral("至少勾一个发布目标"));
        co_return;
    }
    for (const QString &key : m_targets)
        if (key.startsWith(QLatin1String("bilibili|"))) {
            lzToast(this, QStringLiteral("B 站必须选分区，请到「发布与分发」页勾选后再发"));
            co_return;
        }
    QPointer<DistributePage> self(this);
    const QString file = *m_file;
    QString title = m_title->text().trimmed();
    if (title.isEmpty())
        title = Api::fileNameOf(file);
    const OrderedJson body = localBody(file, title, m_targets);
    m_busy = true;
    rebuild();
    try {
        const PublishReceipt receipt = co_await EngineApi(*client).publish(body);
        if (!self)
            co_return;
        lzToast(this, QStringLiteral("已提交 %1 个发布任务").arg(receipt.taskCount));
        shellNavigate().set(QStringLiteral("tasks"));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Log::w(kTag, QStringLiteral("提交失败：") + QString::fromUtf8(e.what()));
        lzToast(this, QStringLiteral("提交失败：") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    m_busy = false;
    rebuild();
}

QCoro::Task<> DistributePage::refreshJobs()
{
    QPointer<DistributePage> self(this);
    try {
        const QList<PublishJob> jobs = co_await api().jobs(token());
        if (!self)
            co_return;
        m_jobs = jobs;
        rebuild();
    } catch (const std::exception &e) {
        if (self)
            Log::w(kTag, QStringLiteral("最近提交读取失败：") + QString::fromUtf8(e.what()));
    }
}
