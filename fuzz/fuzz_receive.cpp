// The link's own receive path: bytes arrive in reads of a size the input
// chooses and are cut into frames in place (TakeFrames), large frames handed
// over without a copy and their buffers recycled for the next answer, then
// dispatched as the response queue does.
//
// Byte 0: read size (0 = everything in one read). Byte 1: flags; bit 0 puts a
// frame of over a megabyte before the input, bit 1 one after it, so the
// hand-over and recycling of large frames are reached from a small input.
#include "FuzzSupport.h"

#include "link/ServerQueue.h"

namespace {

QByteArray bigFrame()
{
    static const QByteArray frame = "[{\"VER\":\"1\",\"UID\":\"getlogstatus\",\"COUNT\":1},{\"LOG_STATUS\":\"" +
                                    QByteArray(1200 * 1024, 'x') + "\"}]";
    return frame;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::initDispatch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const quint8 flags = data[1];
    QByteArray input;
    if (flags & 1)
        input += bigFrame();
    input.append(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    if (flags & 2)
        input += bigFrame();
    // Large inputs are read in larger pieces, as a socket hands them over.
    const qsizetype step = data[0] == 0 ? input.size() : qsizetype(data[0]) * ((flags & 3) ? 4096 : 1);

    QByteArray buffer;
    for (qsizetype at = 0; at < input.size(); at += step) {
        buffer.append(input.constData() + at, std::min(step, input.size() - at));
        TakeFrames(buffer);
        while (ServerQueue().count() > 0)
            ServerQueue().ProcessPending(1000);
    }
    Fuzz::forgetConnection();
    return 0;
}
