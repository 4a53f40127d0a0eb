// A row of a table view in the default style: a text label in a content view that resizes
// with the cell, a value at the row's right end where it has one, an optional disclosure
// indicator, a background colour, and a view shown behind the content while the cell is
// selected. Table views keep cells that scroll away
// under their reuse identifier and hand them out again.
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace platform::ui {

class TableViewCell : public View {
public:
    enum class Accessory { none, disclosureIndicator };
    static constexpr double accessoryWidth = 30;
    static constexpr double textInset = 15;
    // The least room between the title and the value.
    static constexpr double valueGap = 8;
    static constexpr Colour valueColour{0.56f, 0.56f, 0.58f, 1};

    explicit TableViewCell(std::string reuseIdentifier);

    const std::string &reuseIdentifier() const { return _reuseIdentifier; }
    Label &textLabel() { return *_textLabel; }
    // The value, right-aligned in grey; shown when it has text.
    Label &detailTextLabel() { return *_detailLabel; }
    const std::shared_ptr<View> &contentView() const { return _contentView; }
    Accessory accessoryType() const { return _accessory; }
    void setAccessoryType(Accessory accessory);
    // Shown behind the content while the cell is selected; a cell starts with a light grey one.
    const std::shared_ptr<View> &selectedBackgroundView() const { return _selectedBackground; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    bool isSelected() const { return _selected; }
    virtual void setSelected(bool selected, bool animated);
    // Before the table hands the cell out again.
    virtual void prepareForReuse() {}

    // The widths a title and a value of these widths take in a row of the available width,
    // with the gap between them: each whole where both fit; else the one that fits in half the
    // row stays whole and the other takes the rest; else half each. The labels shorten what
    // does not fit with an ellipsis at its end.
    struct RowShare {
        double title;
        double value;
    };
    static RowShare shareRow(double available, double title, double value, double gap);

    void draw(Canvas &canvas, const Rect &frameInWindow, float alpha) override;

protected:
    void layoutSubviews() override;

private:
    std::string _reuseIdentifier;
    std::shared_ptr<View> _contentView;
    std::shared_ptr<Label> _textLabel;
    std::shared_ptr<Label> _detailLabel;
    std::shared_ptr<View> _selectedBackground;
    Accessory _accessory = Accessory::none;
    bool _selected = false;
};

} // namespace platform::ui
