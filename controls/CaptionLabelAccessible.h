#pragma once

#include <QAccessibleWidget>

class CaptionLabel;

// What a screen reader hears for a caption label: what the label stands for,
// then what it shows now. A label whose caption is a changing number ("255",
// "100") would otherwise be heard as that number alone, three times over.
class CaptionLabelAccessible : public QAccessibleWidget
{
public:
    explicit CaptionLabelAccessible(CaptionLabel *label);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    // Title and caption as read out: the caption alone where it says all.
    static QString spokenName(const QString &title, const QString &caption);
};
