/*
 * Keeps in memory what each drive control would show, so a windowless host and the tests can read
 * it back; every message box is logged before it is answered.
 */
#include "hosts/cli/cli_drive_view.h"

#include "drives/drive_state.h"

namespace corvane::cli {

void CliDriveView::ComboResetContent() {
    lines_.clear();
    selection_ = -1;
}

void CliDriveView::ComboAddString(const std::string& line) {
    lines_.push_back(line);
}

void CliDriveView::ComboSetCurSel(int index) {
    // As a combo box does: an index outside the lines clears the selection.
    selection_ = (index >= 0 && index < ComboGetCount()) ? index : -1;
}

// Counts every call, even unbound; when bound, each bound text is copied from the state, replacing
// any text SetControlText set for that id.
void CliDriveView::RefreshBoundTexts() {
    ++refreshes_;
    if (state_ == nullptr)
        return;
    for (const BoundText& bound : CDriveState::BoundTexts())
        texts_[bound.id] = state_->*bound.text;
}

int CliDriveView::MessageBox(const std::string& text, const std::string& caption,
                             std::uint32_t style) {
    boxes_.push_back({text, caption, style});
    // A host decides the answer; without one, a box that is not a question returns OK without
    // taking a scripted answer, and an empty queue answers No.
    if (host_ != nullptr)
        return host_->MessageBox(text, caption, style);
    if ((style & kMbYesNo) == 0)
        return kIdOk;
    if (answers.empty())
        return kIdNo;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

std::string CliDriveView::Text(int id) const {
    auto it = texts_.find(id);
    return it == texts_.end() ? std::string() : it->second;
}

std::optional<bool> CliDriveView::Enabled(int id) const {
    auto it = enabled_.find(id);
    if (it == enabled_.end())
        return std::nullopt;
    return it->second;
}

} // namespace corvane::cli
