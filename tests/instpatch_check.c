/* Loads a SoundFont 2 bank with libinstpatch (the library that Swami and
 * FluidSynth's editors build on) and reports what it made of it:
 *   murken-instpatch-check bank.sf2
 * prints
 *   presets N / instruments N / samples N
 *   sample NAME FRAMES LOOP-START LOOP-END [blank]
 * and every message the library logs at warning level or worse as
 *   log LEVEL DOMAIN: MESSAGE
 * Exit status: 0 when the bank loaded, 2 when it did not.
 *
 * libinstpatch reads a damaged sample header (no points, start past end)
 * without failing: it logs a GLib warning ("Invalid sample") and gives the
 * sample a blank stand-in. So the warnings are what tell a bad bank, and the
 * writer below catches them all: plain g_log calls reach it through GLib's
 * default handler, structured ones directly. "blank" marks a sample whose
 * data is that stand-in. */

#include <libinstpatch/libinstpatch.h>
#include <stdio.h>

static GLogWriterOutput report_log(GLogLevelFlags level, const GLogField* fields, gsize n_fields,
                                   gpointer user_data) {
    (void)user_data;
    if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) == 0) {
        return G_LOG_WRITER_HANDLED;
    }
    const char* domain = "-";
    const char* message = "";
    for (gsize i = 0; i < n_fields; ++i) {
        if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].value != NULL) {
            domain = fields[i].value;
        } else if (g_strcmp0(fields[i].key, "MESSAGE") == 0 && fields[i].value != NULL) {
            message = fields[i].value;
        }
    }
    const char* name = (level & G_LOG_LEVEL_ERROR)      ? "ERROR"
                       : (level & G_LOG_LEVEL_CRITICAL) ? "CRITICAL"
                                                        : "WARNING";
    printf("log %s %s: %s\n", name, domain, message);
    fflush(stdout);
    return G_LOG_WRITER_HANDLED;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s bank.sf2\n", argv[0]);
        return 2;
    }
    g_log_set_writer_func(report_log, NULL, NULL);
    ipatch_init();

    GError* error = NULL;
    IpatchSF2File* file = ipatch_sf2_file_new();
    IpatchFileHandle* handle = ipatch_file_open(IPATCH_FILE(file), argv[1], "r", &error);
    if (handle == NULL) {
        printf("open failed: %s\n", error->message);
        return 2;
    }
    IpatchSF2Reader* reader = ipatch_sf2_reader_new(handle);
    IpatchSF2* sf2 = ipatch_sf2_reader_load(reader, &error);
    if (sf2 == NULL) {
        printf("load failed: %s\n", error->message);
        return 2;
    }

    IpatchContainer* bank = IPATCH_CONTAINER(sf2);
    printf("presets %u\n", ipatch_container_count(bank, IPATCH_TYPE_SF2_PRESET));
    printf("instruments %u\n", ipatch_container_count(bank, IPATCH_TYPE_SF2_INST));
    printf("samples %u\n", ipatch_container_count(bank, IPATCH_TYPE_SF2_SAMPLE));

    IpatchSampleData* blank = ipatch_sample_data_get_blank();
    IpatchList* samples = ipatch_sf2_get_samples(sf2);
    for (GList* item = samples->items; item != NULL; item = item->next) {
        IpatchSF2Sample* sample = IPATCH_SF2_SAMPLE(item->data);
        printf("sample %s %u %u %u%s\n", sample->name, ipatch_sample_get_size(IPATCH_SAMPLE(sample), NULL),
               sample->loop_start, sample->loop_end, sample->sample_data == blank ? " blank" : "");
    }
    g_object_unref(samples);
    g_object_unref(blank);
    g_object_unref(sf2);
    g_object_unref(reader);
    g_object_unref(file);
    ipatch_close();
    return 0;
}
