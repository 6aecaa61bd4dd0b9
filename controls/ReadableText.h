#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>

class QWidget;

// Text that the window's definition leaves in the platform's colour, on a
// background that the definition fixes. A dark desktop theme turns the
// platform's text near white, which vanishes on the definition's white or
// light cyan; such text falls back to black, under any theme, at start and
// whenever the palette changes.
class ReadableText : public QObject
{
    Q_OBJECT

public:
    // The least contrast ratio that body text needs (WCAG 2, level AA).
    static constexpr double MinimumContrast = 4.5;

    // WCAG 2 contrast ratio of two opaque colours, from 1 to 21.
    static double contrastRatio(const QColor &a, const QColor &b);
    // The platform's colour where it reads on the background, else black.
    static QColor choose(const QColor &platform, const QColor &background);

    // Keeps widget's text role readable on its background role, taking the
    // platform's colour from platformText of the widget's kind. A widget whose
    // text colour the definition fixes keeps it.
    static void keep(QWidget *widget, QPalette::ColorRole background, QPalette::ColorRole text,
                     QPalette::ColorRole platformText);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ReadableText(QWidget *widget, QPalette::ColorRole background, QPalette::ColorRole text,
                 QPalette::ColorRole platformText);
    void apply();

    QWidget *m_widget;
    QPalette::ColorRole m_background, m_text, m_platformText;
};
