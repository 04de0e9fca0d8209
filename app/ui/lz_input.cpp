#include "ui/lz_input.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kInsetX = 12;
constexpr int kInsetY = 11;

Qt::InputMethodHints hintsFor(LzKeyboard k)
{
    switch (k) {
    case LzKeyboard::number:
        return Qt::ImhFormattedNumbersOnly;
    case LzKeyboard::phone:
        return Qt::ImhDialableCharactersOnly;
    case LzKeyboard::email:
        return Qt::ImhEmailCharactersOnly;
    case LzKeyboard::url:
        return Qt::ImhUrlCharactersOnly;
    case LzKeyboard::text:
    case LzKeyboard::multiline:
        break;
    }
    return Qt::ImhNone;
}

// What a line edit does while it hides its text, and while it takes or gives up the focus, runs
// inside this guard. Qt's line edit puts the typed, deleted and replaced characters in its text
// events even while it hides them, and a screen reader speaks them: the guard hands on those events
// of that line edit with every character masked. Taking the focus, the line edit moves its caret
// and selection before Qt tells that it has the focus, and a screen reader that hears of the caret
// first takes the box as focused already and never speaks it; giving the focus up, it drops its
// selection, and the reader says the text was unselected before it speaks the next control: the
// guard holds those back (the reader reads caret and selection with the focus). Every other event
// goes on as it came, to whoever took the events before (the platform's bridge when nobody did).
class EditGuard
{
public:
    EditGuard(QLineEdit *edit, bool focusMoving) : m_outerEdit(s_edit), m_outerMoving(s_focusMoving)
    {
        s_edit = edit;
        s_focusMoving = focusMoving;
        const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(&filter);
        if (before != &filter)
            s_next = before;
    }
    ~EditGuard()
    {
        s_edit = m_outerEdit;
        s_focusMoving = m_outerMoving;
        if (!s_edit) {
            QAccessible::installUpdateHandler(s_next);
            s_next = nullptr;
        }
    }
    EditGuard(const EditGuard &) = delete;
    EditGuard &operator=(const EditGuard &) = delete;

    static bool hides(const QLineEdit *edit) { return edit->echoMode() != QLineEdit::Normal; }

private:
    static QString masked(const QString &text)
    {
        const QChar mask(s_edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, s_edit));
        return QString(text.size(), mask);
    }
    static void forward(QAccessibleEvent *e)
    {
        if (s_next) {
            s_next(e);
            return;
        }
        // Nobody took the events before: the platform's bridge does, outside this handler. (A line
        // edit's own handling raises no table events, which this path would apply twice.)
        QAccessible::installUpdateHandler(nullptr);
        QAccessible::updateAccessibility(e);
        QAccessible::installUpdateHandler(&filter);
    }
    static void filter(QAccessibleEvent *e)
    {
        if (!s_edit || e->object() != s_edit) {
            forward(e);
            return;
        }
        if (s_focusMoving &&
            (e->type() == QAccessible::TextCaretMoved || e->type() == QAccessible::TextSelectionChanged))
            return;
        if (!hides(s_edit)) {
            forward(e);
            return;
        }
        switch (e->type()) {
        case QAccessible::TextInserted: {
            const auto *t = static_cast<QAccessibleTextInsertEvent *>(e);
            QAccessibleTextInsertEvent m(s_edit, t->changePosition(), masked(t->textInserted()));
            forward(&m);
            break;
        }
        case QAccessible::TextRemoved: {
            const auto *t = static_cast<QAccessibleTextRemoveEvent *>(e);
            QAccessibleTextRemoveEvent m(s_edit, t->changePosition(), masked(t->textRemoved()));
            forward(&m);
            break;
        }
        case QAccessible::TextUpdated: {
            const auto *t = static_cast<QAccessibleTextUpdateEvent *>(e);
            QAccessibleTextUpdateEvent m(s_edit, t->changePosition(), masked(t->textRemoved()),
                                         masked(t->textInserted()));
            forward(&m);
            break;
        }
        default:
            forward(e);
        }
    }

    static inline QLineEdit *s_edit = nullptr;
    static inline bool s_focusMoving = false;
    static inline QAccessible::UpdateHandler s_next = nullptr;
    QLineEdit *m_outerEdit;
    bool m_outerMoving;
};

// The kit's line edit: what it does while it hides its text or the focus moves runs in the guard.
class KitLineEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

    void setGuardedText(const QString &text)
    {
        if (!EditGuard::hides(this)) {
            setText(text);
            return;
        }
        const EditGuard guard(this, false);
        setText(text);
    }

protected:
    bool event(QEvent *e) override
    {
        const bool focusMoving = e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut;
        if (!EditGuard::hides(this) && !focusMoving)
            return QLineEdit::event(e);
        const EditGuard guard(this, focusMoving);
        return QLineEdit::event(e);
    }
};

void styleEditor(QWidget *w)
{
    w->setFont(Lz::font(LzInput::kTextSize));
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, QColor::fromRgba(Lz::kText));
    // The frame draws the hint, smaller. The editor shows no placeholder and is given none: a line edit
    // gives its own to assistive tools as its description, which would repeat what nameEditor() says.
    pal.setColor(QPalette::PlaceholderText, Qt::transparent);
    w->setPalette(pal);
    w->setAutoFillBackground(false);
}

} // namespace

LzInput::LzInput(const QString &hint, LzInputOptions options, QWidget *parent)
    : LzInputFrame(parent), m_hint(hint), m_maxLines(qMax(1, options.maxLines)),
      m_minLines(std::clamp(options.minLines, 1, qMax(1, options.maxLines)))
{
    m_keyboard = options.keyboard.value_or(m_maxLines == 1 ? LzKeyboard::text : LzKeyboard::multiline);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    const QFontMetricsF fm(Lz::font(13.5));
    if (m_maxLines == 1) {
        m_line = new KitLineEdit(options.text, this);
        m_line->setFrame(false);
        m_line->setInputMethodHints(hintsFor(m_keyboard));
        m_line->setTextMargins(0, 0, 0, 0);
        styleEditor(m_line);
        row->setContentsMargins(kInsetX, kInsetY, kInsetX, kInsetY);
        row->addWidget(m_line, 1);
        connect(m_line, &QLineEdit::textChanged, this, &LzInput::textChanged);
        connect(m_line, &QLineEdit::textChanged, this, qOverload<>(&QWidget::update));
        connect(m_line, &QLineEdit::returnPressed, this, [this] { emit submitted(m_line->text()); });
        watch(m_line);
    } else {
        m_multi = new QPlainTextEdit(options.text, this);
        m_multi->setFrameShape(QFrame::NoFrame);
        m_multi->setInputMethodHints(hintsFor(m_keyboard));
        m_multi->document()->setDocumentMargin(0);
        m_multi->setTabChangesFocus(true);
        styleEditor(m_multi);
        m_multi->viewport()->setAutoFillBackground(false);
        m_shownLines = m_minLines;
        m_multi->setFixedHeight(m_shownLines * int(std::ceil(fm.lineSpacing())) + 2);
        row->setContentsMargins(kInsetX, kInsetY, kInsetX, kInsetY);
        row->addWidget(m_multi, 1);
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            fitLines();
            update();
            emit textChanged(m_multi->toPlainText());
        });
        // Wrapping changes with the width.
        m_multi->viewport()->installEventFilter(this);
        watch(m_multi);
    }
    nameEditor();
    if (options.suffix) {
        auto *slot = new QWidget(this);
        slot->setMinimumSize(36, 36);
        auto *sl = new QHBoxLayout(slot);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->addWidget(options.suffix, 0, Qt::AlignCenter);
        // The slot sits in the right inset: the field keeps its height when the slot is taller than the text.
        row->setContentsMargins(kInsetX, 2, 2, 2);
        if (m_line)
            m_line->setMinimumHeight(int(std::ceil(fm.height())) + 2 * kInsetY - 4);
        row->addWidget(slot, 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LzInput::fitLines()
{
    if (!m_multi || m_minLines == m_maxLines)
        return;
    // The text's lines as the editor wraps them at its width; past the maximum the count stops.
    // The height follows the editor's layout: each paragraph's lines (a fallback font's are taller)
    // rounded up to whole pixels, and a plain empty line for each line short of the minimum.
    const qreal width = qMax(1, m_multi->viewport()->width() - 2 * int(m_multi->document()->documentMargin()));
    QTextOption option = m_multi->document()->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    int height = 0;
    for (QTextBlock b = m_multi->document()->begin(); b.isValid() && lines < m_maxLines; b = b.next()) {
        QTextLayout layout(b.text(), m_multi->font());
        layout.setTextOption(option);
        layout.beginLayout();
        int n = 0;
        qreal blockHeight = 0;
        for (QTextLine line = layout.createLine(); line.isValid() && lines + n < m_maxLines; line = layout.createLine()) {
            line.setLineWidth(width);
            line.setLeadingIncluded(true);
            blockHeight += line.height();
            ++n;
        }
        layout.endLayout();
        lines += qMax(1, n);
        height += int(std::ceil(blockHeight));
    }
    const int shown = std::clamp(lines, m_minLines, m_maxLines);
    const QFontMetricsF fm(m_multi->font());
    height += (shown - qMin(lines, shown)) * int(std::ceil(fm.lineSpacing()));
    const int fixed = height + 2;
    if (shown == m_shownLines && fixed == m_multi->height())
        return;
    m_shownLines = shown;
    m_multi->setFixedHeight(fixed);
}

bool LzInput::eventFilter(QObject *watched, QEvent *e)
{
    if (m_multi && watched == m_multi->viewport() && e->type() == QEvent::Resize)
        fitLines();
    return LzInputFrame::eventFilter(watched, e);
}

QString LzInput::text() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void LzInput::setText(const QString &text)
{
    if (m_line)
        static_cast<KitLineEdit *>(m_line)->setGuardedText(text);
    else
        m_multi->setPlainText(text);
}

void LzInput::setHint(const QString &hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    nameEditor();
    update();
}

void LzInput::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    nameEditor();
}

void LzInput::nameEditor()
{
    editor()->setAccessibleName(m_label.isEmpty() ? m_hint : m_label);
    editor()->setAccessibleDescription(m_label.isEmpty() ? QString() : m_hint);
}

QWidget *LzInput::editor() const
{
    return m_line ? static_cast<QWidget *>(m_line) : static_cast<QWidget *>(m_multi);
}

void LzInput::paintEvent(QPaintEvent *e)
{
    LzInputFrame::paintEvent(e);
    if (m_hint.isEmpty() || !text().isEmpty() || composing())
        return;
    // Where the editor starts its text: a line edit keeps a small margin, a text editor none.
    QWidget *ed = editor();
    QRectF r = QRectF(ed->geometry());
    QPainter p(this);
    p.setFont(Lz::font(kHintSize));
    p.setPen(QColor::fromRgba(Lz::kMutedText));
    if (m_line) {
        r.adjust(2, 0, -2, 0);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(p.font()).elidedText(m_hint, Qt::ElideRight, r.width()));
    } else {
        r.adjust(m_multi->viewport()->x() + 1, m_multi->viewport()->y(), 0, 0);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_hint);
    }
}

LzInput *lzInput(const QString &hint, LzInputOptions options, QWidget *parent)
{
    return new LzInput(hint, std::move(options), parent);
}
