// A small RTSP server on loopback for the camera link's tests: serves a moving
// test pattern (motion JPEG over RTP, so no H.264 codec is needed) on the paths
// the camera types use, optionally behind basic authentication.
//
//   quorvel-rtsp-test-server [--user NAME --password PASS] [--port N]
//
// Binds 127.0.0.1 on port N (default: a free port), prints "PORT <n>" on its own line once it
// accepts connections and "CLIENT" for every connection, and runs until its
// standard input closes or it is killed.
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

gboolean onStdin(GIOChannel* channel, GIOCondition condition, gpointer loop)
{
    gchar buffer[256];
    gsize read = 0;
    if (condition & (G_IO_HUP | G_IO_ERR))
        read = 0;
    else if (g_io_channel_read_chars(channel, buffer, sizeof buffer, &read, nullptr) != G_IO_STATUS_NORMAL)
        read = 0;
    if (read == 0) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

// One line per client connection: the tests count the camera link's attempts.
void onClientConnected(GstRTSPServer*, GstRTSPClient*, gpointer)
{
    std::printf("CLIENT\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    gst_init(&argc, &argv);
    std::string user, password, port = "0";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--user") == 0)
            user = argv[i + 1];
        else if (std::strcmp(argv[i], "--password") == 0)
            password = argv[i + 1];
        else if (std::strcmp(argv[i], "--port") == 0)
            port = argv[i + 1];
    }

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    GstRTSPServer* server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(server, "127.0.0.1");
    gst_rtsp_server_set_service(server, port.c_str());

    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(
        factory, "( videotestsrc is-live=true pattern=ball ! video/x-raw,format=I420,width=320,height=180,framerate=10/1 "
                 "! jpegenc quality=70 ! rtpjpegpay name=pay0 pt=26 )");
    gst_rtsp_media_factory_set_shared(factory, TRUE);

    if (!user.empty()) {
        GstRTSPAuth* auth = gst_rtsp_auth_new();
        GstRTSPToken* token =
            gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, "viewer", nullptr);
        gchar* basic = gst_rtsp_auth_make_basic(user.c_str(), password.c_str());
        gst_rtsp_auth_add_basic(auth, basic, token);
        g_free(basic);
        gst_rtsp_token_unref(token);
        gst_rtsp_server_set_auth(server, auth);
        g_object_unref(auth);
        gst_rtsp_media_factory_add_role(factory, "viewer", GST_RTSP_PERM_MEDIA_FACTORY_ACCESS, G_TYPE_BOOLEAN, TRUE,
                                        GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, G_TYPE_BOOLEAN, TRUE, nullptr);
    }

    // The same stream on the path of every camera type.
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);
    const char* paths[] = {"/cam/realmonitor", "/chID=1&streamType=main", "/Streaming/Channels/101"};
    for (const char* path : paths) {
        g_object_ref(factory);
        gst_rtsp_mount_points_add_factory(mounts, path, factory);
    }
    g_object_unref(factory);
    g_object_unref(mounts);

    g_signal_connect(server, "client-connected", G_CALLBACK(onClientConnected), nullptr);
    if (gst_rtsp_server_attach(server, nullptr) == 0) {
        std::fprintf(stderr, "rtsp-test-server: cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::printf("PORT %d\n", gst_rtsp_server_get_bound_port(server));
    std::fflush(stdout);

    GIOChannel* in = g_io_channel_unix_new(0);
    g_io_add_watch(in, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), onStdin, loop);
    g_main_loop_run(loop);
    g_io_channel_unref(in);
    g_object_unref(server);
    g_main_loop_unref(loop);
    return 0;
}
