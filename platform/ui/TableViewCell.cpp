/*
 * Lays out and draws a default table row: a selected-background view sits under a content view
 * that holds a title label and a right-aligned grey value label. The constructor adds the
 * background before the content view so it is drawn behind it, and setSelected only shows or hides
 * it. layoutSubviews narrows the content view by the accessory's width, then splits the rest
 * between title and value through shareRow. draw adds a separator under the row and, for a
 * disclosure indicator, a chevron in the accessory strip.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/TextMetrics.h"

#include <algorithm>

namespace platform::ui {

TableViewCell::TableViewCell(std::string reuseIdentifier)
    : _reuseIdentifier(std::move(reuseIdentifier)), _contentView(std::make_shared<View>()),
      _textLabel(std::make_shared<Label>()), _detailLabel(std::make_shared<Label>()),
      _selectedBackground(std::make_shared<View>()) {
    setBackgroundColour(Colour{1, 1, 1, 1});
    _selectedBackground->setBackgroundColour(Colour{0.85f, 0.85f, 0.85f, 1});
    _selectedBackground->setHidden(true);
    _selectedBackground->setUserInteractionEnabled(false);
    _contentView->setAutoresizingMask(flexibleWidth | flexibleHeight);
    _contentView->addSubview(_textLabel);
    _detailLabel->setTextColour(valueColour);
    _detailLabel->setAlignment(Label::Alignment::right);
    _contentView->addSubview(_detailLabel);
    addSubview(_selectedBackground);
    addSubview(_contentView);
}

void TableViewCell::setAccessoryType(Accessory accessory) {
    _accessory = accessory;
    setNeedsLayout(); // draws again too
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
    _selectedBackground->removeFromSuperview();
    // A null view becomes a fresh empty View, so _selectedBackground is never null; its hidden
    // state follows _selected, so a swap while selected keeps it showing.
    _selectedBackground = view ? std::move(view) : std::make_shared<View>();
    _selectedBackground->setHidden(!_selected);
    _selectedBackground->setUserInteractionEnabled(false);
    // Below the content view, keeping the stacking the constructor set up.
    insertSubviewBelow(_selectedBackground, *_contentView);
    setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool) {
    _selected = selected;
    _selectedBackground->setHidden(!selected);
}

void TableViewCell::layoutSubviews() {
    const Rect bounds = this->bounds();
    _selectedBackground->setFrame(bounds);
    const double accessory = _accessory == Accessory::none ? 0 : accessoryWidth;
    _contentView->setFrame({bounds.origin, {bounds.size.width - accessory, bounds.size.height}});
    const Size content = _contentView->frame().size;
    // The value ends where the text would, or at the accessory.
    const double right = content.width - (_accessory == Accessory::none ? textInset : 0);
    // The room between the left inset and the value's right end, clamped at zero for very narrow
    // cells.
    const double available = std::max(0.0, right - textInset);
    // With no value, the title takes the width less an inset on each side, and the value label
    // shrinks to zero width at the right end.
    if (_detailLabel->text().empty()) {
        _textLabel->setFrame(
            {{textInset, 0}, {std::max(0.0, content.width - 2 * textInset), content.height}});
        _detailLabel->setFrame({{right, 0}, {0, content.height}});
        return;
    }
    const RowShare share = shareRow(
        available,
        measureText(_textLabel->text(), _textLabel->fontSize(), _textLabel->fontWeight()).width,
        measureText(_detailLabel->text(), _detailLabel->fontSize(), _detailLabel->fontWeight())
            .width,
        valueGap);
    _textLabel->setFrame({{textInset, 0}, {share.title, content.height}});
    _detailLabel->setFrame({{right - share.value, 0}, {share.value, content.height}});
}

TableViewCell::RowShare TableViewCell::shareRow(double available, double title, double value,
                                                double gap) {
    // Example: available 200, gap 8 gives room 192; title 50 and value 300 do not fit, 50 is
    // within half (96), so the result is {50, 142}; title 120 and value 100 both exceed 96, giving
    // {96, 96}.
    const double room = std::max(0.0, available - gap);
    if (title + value <= room) {
        return {title, value};
    }
    const double half = room / 2;
    if (title <= half) {
        return {title, room - title};
    }
    if (value <= half) {
        return {room - value, value};
    }
    return {half, half};
}

void TableViewCell::draw(Canvas &canvas, const Rect &frameInWindow, float alpha) {
    View::draw(canvas, frameInWindow, alpha);
    // The separator under the row, from where the text begins.
    canvas.fillRect({{frameInWindow.left() + textInset, frameInWindow.bottom() - 1},
                     {frameInWindow.size.width - textInset, 1}},
                    Colour{0.78f, 0.78f, 0.8f, 1}, alpha);
    if (_accessory == Accessory::disclosureIndicator) {
        // A chevron, in the accessory's place at the right end.
        constexpr float size = 17;
        // Centres the chevron in the accessory strip: x is the right edge less 15, less half the
        // glyph's width.
        const Size extent = canvas.measureText(">", size, FontWeight::bold);
        canvas.drawText({frameInWindow.right() - accessoryWidth / 2 - extent.width / 2,
                         frameInWindow.centre().y - extent.height / 2},
                        ">", size, FontWeight::bold, Colour{0.7f, 0.7f, 0.75f, 1}, alpha);
    }
}

} // namespace platform::ui
