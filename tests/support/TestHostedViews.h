#pragma once

#include "app/ui/folders/FolderManagerView.h"
#include "app/ui/workspace/HostedViews.h"
#include "core/platform/Files.h"
#include "support/ScriptedFilePanels.h"

namespace kestrune {

// The real hosted views, the folder setup and the export sheet on `panels`, which must outlive
// the views made.
inline HostedViews hostedViews(FilePanels& panels) {
    return HostedViews(FolderManagerView::sheetContent(panels, nullptr),
                       HostedViews::standardExport(panels, FileSystem::real()));
}

// The same on panels that answer nothing: for tests that never choose a file.
inline HostedViews hostedViews() {
    static ScriptedFilePanels unanswered;
    return hostedViews(unanswered);
}

} // namespace kestrune
