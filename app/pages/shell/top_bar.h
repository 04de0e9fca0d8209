#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class LzHoverTile;
class LzShadowEffect;
class LzIcon;
class LzPress;
class LzSpinnerView;
class LzText;
class QHBoxLayout;
class QVariantAnimation;
class UserMenu;

// The brand mark: the app icon clipped to a circle, or the glyph on the brand gradient without it.
class BrandMark : public QWidget
{
    Q_OBJECT
public:
    explicit BrandMark(int size = 32, QWidget *parent = nullptr);
    bool showingImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_size;
    QImage m_image;
};

// The gradient "发布" button of the top bar.
class PublishNow : public QWidget
{
    Q_OBJECT
public:
    explicit PublishNow(std::function<void()> onTap, QWidget *parent = nullptr);
    bool hovered() const;
    LzShadowEffect *shadow() const { return m_shadow; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    LzPress *m_press;
    LzShadowEffect *m_shadow;
    QVariantAnimation *m_anim;
};

// The notice of a newer release; takes no space while there is none or it was dismissed.
class UpdatePill : public QWidget
{
    Q_OBJECT
public:
    explicit UpdatePill(QWidget *parent = nullptr);
    QString text() const;

private:
    void follow();
    LzText *m_label;
};

// A square icon button of the top bar; spins while its work runs.
class TopIconButton : public QWidget
{
    Q_OBJECT
public:
    TopIconButton(const QString &icon, const QString &tip, std::function<void()> onTap, QWidget *parent = nullptr);
    void setSpinning(bool spinning);
    bool spinning() const { return m_spinning; }
    void setTip(const QString &tip);
    void setOnTap(std::function<void()> onTap);
    LzHoverTile *tile() const { return m_tile; }
    LzSpinnerView *spinner() const { return m_spinner; }

private:
    bool m_spinning = false;
    LzHoverTile *m_tile;
    LzIcon *m_icon;
    LzSpinnerView *m_spinner;
};

// The bar across the main frame: brand, the five top pages, "发布", the update notice, the refresh,
// download and console buttons, and the user menu.
class TopBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 58;

    TopBar(bool showBrand, bool showLabels, const QString &currentKey,
           std::function<void(const QString &)> onNavigate, QWidget *parent = nullptr);

    void setFlags(bool showBrand, bool showLabels);
    void setCurrentKey(const QString &key);
    bool showBrand() const { return m_showBrand; }
    bool showLabels() const { return m_showLabels; }

    LzHoverTile *entry(const QString &key) const;
    // Whether an entry shows its title.
    bool entryShowsTitle(const QString &key) const;
    QWidget *brandName() const { return m_brandName; }
    PublishNow *publishButton() const { return m_publish; }
    UpdatePill *updatePill() const { return m_pill; }
    TopIconButton *refreshButton() const { return m_refresh; }
    TopIconButton *downloadButton() const { return m_download; }
    TopIconButton *consoleButton() const { return m_console; }
    UserMenu *userMenu() const { return m_user; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void buildEntries();
    // Shows or hides the entries' titles in place: a focused entry keeps its focus.
    void applyLabels();
    // Marks the current entry in place: a pressed entry keeps its focus.
    void markCurrent();
    void followEngine();
    QCoro::Task<> refresh();

    bool m_showBrand;
    bool m_showLabels;
    QString m_key;
    std::function<void(const QString &)> m_onNavigate;
    QWidget *m_brandName;
    QHBoxLayout *m_entriesRow;
    struct Entry
    {
        QString key;
        LzHoverTile *tile;
        LzIcon *icon;
        LzText *label; // hidden without labels
        QString iconName;
        QString activeIconName;
    };
    QList<Entry> m_entries;
    PublishNow *m_publish;
    UpdatePill *m_pill;
    TopIconButton *m_refresh;
    TopIconButton *m_download;
    TopIconButton *m_console;
    UserMenu *m_user;
};
