/*
 * Builds a folder entry from its alias and path, and gives the path as a narrow copy held in
 * pathA_.
 */
#include "framework/mydiritem.h"

#include "platform/rtl/text.h"

OrvMyDirItem::OrvMyDirItem(const wchar_t *alias, const wchar_t *path)
{
    SetAlias(alias);
    SetPath(path);
}

const char *OrvMyDirItem::PathA()
{
    pathA_.clear();
    if (path_.empty())
        return nullptr;
    pathA_ = rtl::Narrow(path_);
    return pathA_.c_str();
}
