#pragma once

#include "ui/lz_input_frame.h"

#include <optional>

class QLineEdit;
class QPlainTextEdit;

enum class LzKeyboard { text, multiline, number, phone, email, url };

struct LzInputOptions
{
    std::optional<LzKeyboard> keyboard{}; // plain text for one line, multi-line text for more
    int maxLines = 1;
    int minLines = 1; // a multi-line input grows with its text from minLines to maxLines, then scrolls
    QWidget *suffix = nullptr; // shown at the end in a slot of at least 36 x 36
    QString text{};            // initial text
};

// The kit's text input: one line (a line edit) or several (a plain-text editor), in the theme's outline.
class LzInput : public LzInputFrame
{
    Q_OBJECT
public:
    LzInput(const QString &hint, LzInputOptions options = {}, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QString hint() const { return m_hint; }
    void setHint(const QString &hint);
    // The field's label: the name assistive tools give the editor, which takes the focus, and the hint
    // its description. Without a label the hint names the editor, as a browser names an unlabelled box,
    // and no description repeats it.
    void setLabel(const QString &label);
    QString label() const { return m_label; }
    LzKeyboard keyboard() const { return m_keyboard; }
    int maxLines() const { return m_maxLines; }
    int minLines() const { return m_minLines; }
    // The lines a multi-line input shows now: its text's wrapped lines within minLines..maxLines.
    int shownLines() const { return m_shownLines; }
    // Exactly one of these is set.
    QLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *textEdit() const { return m_multi; }
    QWidget *editor() const;

    static constexpr qreal kHintSize = 13;
    static constexpr qreal kTextSize = 13.5;

signals:
    void textChanged(const QString &text);
    // Enter in a one-line input.
    void submitted(const QString &text);

protected:
    void paintEvent(QPaintEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void fitLines();
    void nameEditor();

    QString m_hint;
    QString m_label;
    LzKeyboard m_keyboard;
    int m_maxLines;
    int m_minLines = 1;
    int m_shownLines = 1;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
};

// The standard text input of every form.
LzInput *lzInput(const QString &hint, LzInputOptions options = {}, QWidget *parent = nullptr);
