#include "ReadableText.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cmath>

namespace {

// An sRGB channel made linear: x^2.4 above the toe, for x = (channel + 0.055) / 1.055.
// std::pow would be the one call into libm while the window starts, and its
// code and tables fault in about 200 KB of peak memory there (bench-peak-rss).
// So x^2.4 = x^2 * y with y = x^0.4, the root of y^5 = x^2: Newton's method
// reaches it to double precision in six steps from x^0.25, which lies above
// it for x in (0, 1].
double linear(double channel)
{
    if (channel <= 0.04045)
        return channel / 12.92;
    const double x = (channel + 0.055) / 1.055;
    const double square = x * x;
    double y = std::sqrt(std::sqrt(x));
    for (int step = 0; step < 6; ++step) {
        const double y4 = y * y * y * y;
        y -= (y4 * y - square) / (5 * y4);
    }
    return square * y;
}

// Relative luminance of an sRGB colour, as WCAG 2 defines it.
double luminance(const QColor &c)
{
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

} // namespace

double ReadableText::contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableText::choose(const QColor &platform, const QColor &background)
{
    return contrastRatio(platform, background) >= MinimumContrast ? platform : QColor(Qt::black);
}

void ReadableText::keep(QWidget *widget, QPalette::ColorRole background, QPalette::ColorRole text,
                        QPalette::ColorRole platformText)
{
    if (widget->palette().isBrushSet(QPalette::Active, text))
        return;
    auto *keeper = new ReadableText(widget, background, text, platformText);
    widget->installEventFilter(keeper);
    keeper->apply();
}

ReadableText::ReadableText(QWidget *widget, QPalette::ColorRole background, QPalette::ColorRole text,
                           QPalette::ColorRole platformText)
    : QObject(widget)
    , m_widget(widget)
    , m_background(background)
    , m_text(text)
    , m_platformText(platformText)
{
}

bool ReadableText::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        apply();
    return QObject::eventFilter(watched, event);
}

void ReadableText::apply()
{
    const QPalette platform = QApplication::palette(m_widget);
    QPalette palette = m_widget->palette();
    bool changed = false;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor wanted = choose(platform.color(group, m_platformText), palette.color(group, m_background));
        if (palette.color(group, m_text) != wanted || !palette.isBrushSet(group, m_text)) {
            palette.setColor(group, m_text, wanted);
            changed = true;
        }
    }
    // Setting the palette raises another change, which finds nothing left to do.
    if (changed)
        m_widget->setPalette(palette);
}
