// A row of the localisation editor: one text field filling the cell, which takes the keys as
// soon as the row becomes selected.
#pragma once

#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

#include <memory>

class SLLocalizationTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char *reuseIdentifier = "Cell";

    SLLocalizationTableViewCell();

    platform::ui::TextField &textField() { return *_textField; }

    void setSelected(bool selected, bool animated) override;

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ui::TextField> _textField;
};
