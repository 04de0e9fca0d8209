#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

// A QR code drawn as a square of black modules on white, without a quiet zone: error-correction
// level L in the smallest version that holds the text. Module edges fall on whole pixels, so the
// code stays sharp at any side length (modules then differ by at most one pixel).
class QrCodeView : public QWidget
{
    Q_OBJECT
public:
    // One encoded symbol; width 0 when the text cannot be encoded (empty or too long).
    struct Symbol
    {
        int version = 0;
        int width = 0;
        QByteArray dark; // width * width, row by row; 1 = black

        bool isDark(int x, int y) const { return dark.at(y * width + x) != 0; }
    };
    static Symbol encode(const QString &text);

    explicit QrCodeView(int side = 196, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    const Symbol &symbol() const { return m_symbol; }

    // The code alone at side x side pixels (white when there is none).
    static QImage render(const Symbol &symbol, int side);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    Symbol m_symbol;
};
