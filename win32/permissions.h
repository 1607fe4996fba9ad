// The access a file's own permissions give, where the system keeps them with the file.
#pragma once

namespace win32 {

// Gives file the permission bits of model (with the owner's write bit, which the read-only
// attribute stands for), so that a file put in model's place may be run by whoever ran
// model. Best effort: a file system that keeps no permission bits, or a model that cannot
// be looked at, leaves file as it was. Nothing on Windows, where a renamed file keeps its
// own access rights and whether it runs does not depend on them.
void takePermissionsOf(const char16_t* model, const char16_t* file);

}  // namespace win32
