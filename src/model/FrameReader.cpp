/*
 * Implements the generic list reader: when a clear is given, the holder is emptied before the
 * first element, so a frame stopped midway keeps only this frame's records.
 */
#include "model/FrameReader.h"

#include <string>

void ReadList(const TFrameBody& body, const TListHolder& holder)
{
    if (holder.clear)
        holder.clear();
    for (qsizetype i = 0; i < body.size(); ++i) {
        const JsonValue e = body.at(i);
        if (!e.isObject())
            throw TFrameError("list element " + std::to_string(i) + " is not an object");
        if (e.size() > 0 && holder.append)
            holder.append(e);
    }
}
