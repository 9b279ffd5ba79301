/*
 * Documents hold their contents and keep back-pointers to their views, while a DocTemplate owns
 * its documents through unique_ptr, makes them with its factory, opens or starts them and asks its
 * FrameFactory for windows. Loading reads the whole file and feeds it to Serialize through an
 * Archive, and saving does the reverse with an atomic write; every failure ends in one message box
 * that names the cause. StepScope counts view steps under way so that a close asked for mid-step
 * waits until the outermost step ends. Closing goes through the template, which deletes the
 * document, so callers must not touch it afterwards.
 */
#include "framework/core/Document.h"

#include <algorithm>

#include "framework/core/Archive.h"
#include "framework/core/CommandIds.h"
#include "framework/core/MessageBox.h"
#include "framework/core/Strings.h"
#include "platform/Paths.h"

namespace fw {

// Detaching on destruction keeps the document's view list free of pointers to dead views.
View::~View() {
    if (m_document) m_document->RemoveView(this);
}

Document::Document() { MapCommand(ID_FILE_CLOSE, [this] { OnFileClose(); }); }

void View::OnUpdate(View*, intptr_t) {}

// The list is copied and cleared first, so views notified through OnDocumentDetached find the
// document already empty and cannot disturb the walk.
Document::~Document() {
    const std::vector<View*> views = m_views;
    m_views.clear();
    for (View* v : views) {
        v->m_document = nullptr;
        v->OnDocumentDetached();
    }
}

// A null document makes the scope do nothing.
Document::StepScope::StepScope(Document* doc) : m_doc(doc) {
    if (m_doc) ++m_doc->m_steps;
}

Document::StepScope::~StepScope() {
    // Only the scope that brings the count back to zero acts: with two nested scopes, the inner
    // one leaves 1 and returns, and the outer one leaves 0 and closes. The flag is cleared before
    // CloseDocument, which sees no steps and closes at once, and the document may be gone after
    // that call.
    if (!m_doc || --m_doc->m_steps > 0 || !m_doc->m_closeDeferred) return;
    m_doc->m_closeDeferred = false;
    if (DocTemplate* t = m_doc->m_template) t->CloseDocument(m_doc);  // may delete the document
}

void Document::OnFileClose() {
    if (!SaveModified()) return;
    OnCloseDocument();
}

namespace {

// The sink is a function-local static, built on first use; while it is empty, nothing is recorded.
RecentFileSink& CurrentRecentFileSink() {
    static RecentFileSink sink;
    return sink;
}

}  // namespace

// The previous sink is returned so a caller can put it back.
RecentFileSink SetRecentFileSink(RecentFileSink sink) {
    RecentFileSink previous = std::move(CurrentRecentFileSink());
    CurrentRecentFileSink() = std::move(sink);
    return previous;
}

void Document::SetPathName(const std::string& path, bool addToRecentFiles) {
    m_path = path;
    m_title = platform::BaseName(path);
    if (addToRecentFiles && !path.empty())
        if (const RecentFileSink& sink = CurrentRecentFileSink()) sink(path);
}

// Moving a view detaches it from its old document first, which calls that document's
// OnDocumentDetached path.
void Document::AddView(View* view) {
    if (!view || view->m_document == this) return;
    if (view->m_document) view->m_document->RemoveView(view);
    m_views.push_back(view);
    view->m_document = this;
}

// A view not in the list is ignored.
void Document::RemoveView(View* view) {
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end()) return;
    m_views.erase(it);
    view->m_document = nullptr;
    view->OnDocumentDetached();
}

void Document::UpdateAllViews(View* sender, intptr_t hint) {
    // A view may close others while it updates: walk a copy, skipping the gone.
    const std::vector<View*> views = m_views;
    for (View* v : views) {
        if (v == sender || std::find(m_views.begin(), m_views.end(), v) == m_views.end()) continue;
        v->OnUpdate(sender, hint);
    }
}

bool Document::OnNewDocument() {
    DeleteContents();
    m_path.clear();
    m_modified = false;
    return true;
}

bool Document::OnOpenDocument(const std::string& path) {
    std::string contents;
    platform::ReadRefusal why = platform::ReadRefusal::kNone;
    platform::ErrorCode err = platform::ReadWholeFile(path, contents, MaxFileBytes(), &why);
    // An empty file holds no document: opened, it would show as one of
    // blanks and zeros, a failure shown as a success.
    if (!err && contents.empty()) {
        // For example, a file of zero bytes reads without error but is refused here as kEmpty with
        // kErrorInvalidData, and the message then gives that cause.
        why = platform::ReadRefusal::kEmpty;
        err = platform::kErrorInvalidData;
    }
    if (err) {
        FileException e(err, why);
        ReportSaveLoadException(path, &e, false, kIdsFailedToOpenDoc);
        return false;
    }
    DeleteContents();
    // If Serialize throws, the contents are cleared and the flag stays true.
    m_modified = true;  // while half-read
    try {
        Archive ar(contents);
        Serialize(ar);
    } catch (const Exception& e) {
        DeleteContents();
        ReportSaveLoadException(path, &e, false, kIdsFailedToOpenDoc);
        return false;
    } catch (const std::bad_alloc&) {
        DeleteContents();
        MemoryException e;
        ReportSaveLoadException(path, &e, false, kIdsFailedToOpenDoc);
        return false;
    }
    m_modified = false;
    return true;
}

bool Document::OnSaveDocument(const std::string& path) {
    try {
        Archive ar;
        Serialize(ar);
        // The modified flag is cleared only after the atomic write succeeds; a write error becomes
        // a FileException and is reported like any other failure.
        platform::ErrorCode err = platform::WriteFileAtomic(path, ar.Bytes());
        if (err) throw FileException(err);
    } catch (const Exception& e) {
        ReportSaveLoadException(path, &e, true, kIdsFailedToSaveDoc);
        return false;
    } catch (const std::bad_alloc&) {
        MemoryException e;
        ReportSaveLoadException(path, &e, true, kIdsFailedToSaveDoc);
        return false;
    }
    m_modified = false;
    return true;
}

void Document::OnCloseDocument() {
    if (m_template) {
        // Nothing after this call may touch members. Without a template, only the contents are
        // cleared.
        m_template->CloseDocument(this);  // deletes this
        return;
    }
    DeleteContents();
}

bool Document::SaveModified() {
    if (!m_modified) return true;
    std::string name = m_title.empty() ? platform::BaseName(m_path) : m_title;
    switch (ShowMessage(FormatString1(kIdsAskToSave, name), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
        case IDYES:
            // Yes on a document with no path counts as a cancel, since there is no name to save
            // under.
            return !m_path.empty() && OnSaveDocument(m_path);
        case IDNO:
            return true;
        default:
            return false;
    }
}

std::string Document::SaveLoadMessage(const std::string& path, const Exception* e, bool saving,
                                       UINT defaultId) {
    std::string prompt = e ? e->Message() : std::string();
    // The default text is used when the exception is null or carries no message.
    if (prompt.empty()) prompt = FormatString1(defaultId, platform::BaseName(path));
    const auto* file = dynamic_cast<const FileException*>(e);
    if (!file) return prompt;
    // A file that could not be written: the cause, so that the operator
    // knows whether another name, another folder or more space will help.
    if (saving) {
        // A cause id of 0 adds nothing to the message.
        if (UINT cause = WriteFailureCause(file->GetCode())) prompt += "\n\n" + LoadString(cause);
    } else if (UINT cause = ReadFailureCause(file->GetReadRefusal())) {
        // A file not read: which file (the whole path: a link, a folder) and why.
        prompt += "\n\n" + FormatString1(cause, path);
    }
    return prompt;
}

void Document::ReportSaveLoadException(const std::string& path, const Exception* e, bool saving,
                                       UINT defaultId) {
    ShowMessage(SaveLoadMessage(path, e, saving, defaultId), MB_ICONEXCLAMATION);
}

DocTemplate::DocTemplate(UINT resourceId, std::function<std::unique_ptr<Document>()> makeDocument,
                         FrameFactory* frames)
    : m_resourceId(resourceId), m_makeDocument(std::move(makeDocument)), m_frames(frames) {
    // Each newline starts a new string, so "a\n\nb" yields three entries with an empty middle one,
    // and a trailing newline yields an empty last one. GetDocString treats an empty entry as
    // missing.
    std::string all = LoadString(resourceId);
    size_t start = 0;
    for (;;) {
        size_t nl = all.find('\n', start);
        m_docStrings.push_back(all.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
}

DocTemplate::~DocTemplate() {
    // Documents go first: their views may still point at them.
    while (!m_documents.empty()) {
        // Frames are closed for the newest document first, before the unique_ptr destroys it.
        if (m_frames) m_frames->CloseFrames(*m_documents.back());
        m_documents.pop_back();
    }
}

bool DocTemplate::GetDocString(std::string& out, DocStringIndex index) const {
    size_t i = static_cast<size_t>(index);
    if (i >= m_docStrings.size() || m_docStrings[i].empty()) return false;
    out = m_docStrings[i];
    return true;
}

bool DocTemplate::MatchesExtension(const std::string& path) const {
    std::string ext;
    // This is false when the template has no extension string.
    return GetDocString(ext, kFilterExt) && platform::EqualsNoCase(platform::Extension(path), ext);
}

Document* DocTemplate::OpenDocumentFile(const char* path, bool visible) {
    std::unique_ptr<Document> owned = m_makeDocument ? m_makeDocument() : nullptr;
    if (!owned) return nullptr;
    Document* doc = owned.get();
    // The document is registered before it opens, so CloseDocument can find and destroy it on
    // failure. A null path starts a new document instead of opening one.
    doc->m_template = this;
    m_documents.push_back(std::move(owned));
    bool ok = path ? doc->OnOpenDocument(path) : doc->OnNewDocument();
    // A hidden open (a batch export, a comparison, a preview) is no choice of
    // the user's: it makes no window and leaves the recent files alone.
    if (ok && path) doc->SetPathName(path, visible);
    // When there is no FrameFactory, a visible open still succeeds without a window.
    if (ok && m_frames && visible) ok = m_frames->CreateFrame(*this, *doc, visible);
    if (!ok) {
        CloseDocument(doc);
        return nullptr;
    }
    return doc;
}

bool DocTemplate::CreateFrame(Document& doc, bool visible) {
    return m_frames && m_frames->CreateFrame(*this, doc, visible);
}

Document* DocTemplate::FindDocument(const std::string& path) const {
    for (const auto& d : m_documents)
        if (d->GetPathName() == path) return d.get();
    return nullptr;
}

void DocTemplate::CloseDocument(Document* doc) {
    auto it = std::find_if(m_documents.begin(), m_documents.end(),
                           [doc](const std::unique_ptr<Document>& d) { return d.get() == doc; });
    // A document that this template does not own is left untouched.
    if (it == m_documents.end()) return;
    if (doc->m_steps > 0) {
        // A step of one of its views is under way: closed when it returns.
        doc->m_closeDeferred = true;
        return;
    }
    if (m_frames) m_frames->CloseFrames(*doc);
    doc->DeleteContents();
    // The unique_ptr is moved out before the erase, so the document is destroyed at the end of
    // this function, after it has left the list.
    std::unique_ptr<Document> dying = std::move(*it);
    m_documents.erase(it);
}

}  // namespace fw
