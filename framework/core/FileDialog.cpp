/*
 * Picks which save dialog answers a request: the installed service first, then the application's
 * default, and otherwise a built-in one that always cancels. The scripted double records each
 * request and replays its answers in order.
 */
#include "framework/core/FileDialog.h"

namespace fw {

namespace {

class CancellingSaveDialog : public SaveDialogService {
public:
    bool ShowSave(const SaveDialogRequest&, SaveDialogResult&) override { return false; }
};

CancellingSaveDialog g_fallback;
SaveDialogService* g_service = nullptr;
SaveDialogService* g_default = nullptr;

}  // namespace

std::string WrittenPath(const SaveDialogRequest& request, const std::string& chosen, int filterIndex) {
    return request.writtenPath ? request.writtenPath(chosen, filterIndex) : chosen;
}

// Checked in this order, so an installed test double overrides the application's default.
SaveDialogService& SaveDialogs() {
    if (g_service) return *g_service;
    return g_default ? *g_default : g_fallback;
}

void SetDefaultSaveDialog(SaveDialogService* service) {
    g_default = service;
}

SaveDialogService* InstallService(SaveDialogService* service) {
    SaveDialogService* previous = g_service;
    g_service = service;
    return previous;
}

void ScriptedSaveDialog::Answer(std::string path, int filterIndex) {
    m_script.push_back({true, {std::move(path), filterIndex}});
}

void ScriptedSaveDialog::Cancel() {
    m_script.push_back({false, {}});
}

// The request is recorded even when the script has run out, so a test sees every dialog that was
// asked for.
bool ScriptedSaveDialog::ShowSave(const SaveDialogRequest& request, SaveDialogResult& result) {
    m_requests.push_back(request);
    if (m_next >= m_script.size()) return false;
    const Scripted& s = m_script[m_next++];
    if (!s.ok) return false;
    result = s.result;
    // Passed through WrittenPath so the test gets the file the caller will write, as the real
    // dialog returns it.
    result.path = WrittenPath(request, s.result.path, s.result.filterIndex);
    return true;
}

}  // namespace fw
