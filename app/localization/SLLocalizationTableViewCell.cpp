// The editor's row with its text field.
#include "app/localization/SLLocalizationTableViewCell.h"

#include <algorithm>

using namespace platform::ui;

SLLocalizationTableViewCell::SLLocalizationTableViewCell()
    : TableViewCell(reuseIdentifier), _textField(std::make_shared<TextField>()) {
    contentView()->addSubview(_textField);
}

void SLLocalizationTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const Rect content = contentView()->bounds();
    _textField->setFrame(
        {{textInset, 0}, {std::max(0.0, content.size.width - 2 * textInset), content.size.height}});
}

void SLLocalizationTableViewCell::setSelected(bool selected, bool animated) {
    // The table repeats the selection at every layout: only a row that becomes selected moves
    // the keys to its field.
    const bool becomesSelected = selected && !isSelected();
    TableViewCell::setSelected(selected, animated);
    if (becomesSelected) {
        _textField->becomeFirstResponder();
    }
}
