/*
 * Keeps the drive state's two control tables and the record of a drive that a run has taken. The
 * constructor connects the command channel and the view, and the two tables map control ids to the
 * state's strings. A mutex guards an optional record of the running drive. OnRunStarted fills the
 * record, NoteSelectedSectorSize adds the sector size of a drive selected during the run, and
 * OnRunEnded hands that size to m_nSectorSize before it clears the record. RunActive and Running
 * read the record under the same mutex.
 */
#include "drives/drive_state.h"

namespace corvane {
namespace {

// Each entry pairs a control id with the member string written into it when the bound texts are
// refreshed; the Interface control has no entry because no string is bound to it.
constexpr BoundText kBoundTexts[] = {
    {kIdcFirmware, &CDriveState::m_strFirmware},
    {kIdcDriveLetter, &CDriveState::m_strDriveLetter},
    {kIdcBrand, &CDriveState::m_strBrand},
    {kIdcFormatSize, &CDriveState::m_strFormatSize},
    {kIdcFreeSpace, &CDriveState::m_strFreeSpace},
    {kIdcMaxSize, &CDriveState::m_strMaxSize},
    {kIdcUsedSpace, &CDriveState::m_strUsedSpace},
    {kIdcDriveType, &CDriveState::m_strDriveType},
    {kIdcModel, &CDriveState::m_strModel},
    {kIdcSizePerPlot, &CDriveState::m_strSizePerPlot},
    {kIdcStatus, &CDriveState::m_strStatus},
};

// Panel lines in display order; the Interface line has a null member pointer, so code walking this
// table cannot read a string for it.
constexpr PanelField kPanelFields[] = {
    {"Drive Letter", kIdcDriveLetter, &CDriveState::m_strDriveLetter},
    {"Drive Brand", kIdcBrand, &CDriveState::m_strBrand},
    {"Drive Model", kIdcModel, &CDriveState::m_strModel},
    {"Drive Type", kIdcDriveType, &CDriveState::m_strDriveType},
    {"Interface", kIdcInterface, nullptr},
    {"Drive Firmware", kIdcFirmware, &CDriveState::m_strFirmware},
    {"Drive Max Size", kIdcMaxSize, &CDriveState::m_strMaxSize},
    {"Drive Format Size", kIdcFormatSize, &CDriveState::m_strFormatSize},
    {"Drive Free Space", kIdcFreeSpace, &CDriveState::m_strFreeSpace},
    {"Drive Used Space", kIdcUsedSpace, &CDriveState::m_strUsedSpace},
    {"Size per Plot", kIdcSizePerPlot, &CDriveState::m_strSizePerPlot},
};

} // namespace

// m_ScsiCommand is declared before drives_ and so is built first; it is given the constructor's
// references, not the members.
CDriveState::CDriveState(os::IDriveSystem& drives, os::ISystem& system, IDriveView& view,
                         SettingWriter writeSetting)
    : m_ScsiCommand(drives, system), drives_(drives), view_(view),
      writeSetting_(std::move(writeSetting)) {}

std::span<const BoundText> CDriveState::BoundTexts() {
    return kBoundTexts;
}
std::span<const PanelField> CDriveState::PanelFields() {
    return kPanelFields;
}

void CDriveState::OnRunStarted(const std::string& drive, std::uint64_t size,
                               std::uint32_t sectorSize) {
    std::lock_guard lock(runMutex_);
    // A new run replaces any earlier record and starts with no selected sector size (0).
    running_ = RunningDrive{drive, size, sectorSize, 0};
}

void CDriveState::OnRunEnded() {
    std::lock_guard lock(runMutex_);
    // A drive selected during the run had its geometry read without touching the field; the
    // field now follows that selection, as it would have without the run.
    if (running_ && running_->selectedSectorSize != 0)
        m_nSectorSize.store(running_->selectedSectorSize);
    // Once the record is cleared, a later NoteSelectedSectorSize finds no run and does nothing.
    running_.reset();
}

bool CDriveState::RunActive() const {
    std::lock_guard lock(runMutex_);
    return running_.has_value();
}

std::optional<CDriveState::RunningDrive> CDriveState::Running() const {
    std::lock_guard lock(runMutex_);
    // Returns a copy made under the lock, so the caller can still read it after another thread
    // ends the run.
    return running_;
}

void CDriveState::NoteSelectedSectorSize(std::uint32_t sectorSize) {
    std::lock_guard lock(runMutex_);
    // Outside a run nothing is noted; a size of 0 noted here makes OnRunEnded leave the field
    // unchanged.
    if (running_)
        running_->selectedSectorSize = sectorSize;
}

} // namespace corvane
