/* The floor of a whole run: what the files alone cost. Given a work directory, this program does
 * what a korva run does with its files, in the same order, and nothing else: it reads names.dat,
 * creates the report, opens the input data file, creates the plot data file, opens the CPT data
 * file, reads the two inputs whole, closes them, then writes the report's and the plot data
 * file's bytes and closes both. The bytes are those of a reference run of the maximal case,
 * built into the program (KORVA_FLOOR_REPORT, KORVA_FLOOR_PLOT), and go out in 64 KiB writes,
 * the buffer size of a run's output streams.
 *
 *   korva_floor DIR       exit status 0, or 1 with a message when a file cannot be used
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

__asm__(
    ".section .rodata\n"
    ".balign 64\n"
    "floor_report_begin:\n"
    ".incbin \"" KORVA_FLOOR_REPORT
    "\"\n"
    "floor_report_end:\n"
    ".balign 64\n"
    "floor_plot_begin:\n"
    ".incbin \"" KORVA_FLOOR_PLOT
    "\"\n"
    "floor_plot_end:\n"
    ".previous\n");
extern const char floor_report_begin[], floor_report_end[];
extern const char floor_plot_begin[], floor_plot_end[];

enum { kPathMax = 4096, kLines = 8, kChunk = 1 << 16 };

static int fail(const char* what, const char* path) {
    fprintf(stderr, "korva_floor: %s %s\n", what, path);
    return 1;
}

/* dir/name into out, with name's trailing blanks and line end removed. */
static void join(char* out, const char* dir, const char* name) {
    size_t n = strcspn(name, "\r\n");
    while (n > 0 && name[n - 1] == ' ') --n;
    snprintf(out, kPathMax, "%s/%.*s", dir, (int)n, name);
}

static int read_all(int fd) {
    char buffer[kChunk];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    }
    return got == 0 ? 0 : -1;
}

static int write_all(int fd, const char* begin, const char* end) {
    while (begin < end) {
        size_t n = (size_t)(end - begin) < kChunk ? (size_t)(end - begin) : kChunk;
        ssize_t put = write(fd, begin, n);
        if (put <= 0) return -1;
        begin += put;
    }
    return 0;
}

int main(int argc, char** argv) {
    const char* dir = argc > 1 ? argv[1] : ".";
    char path[kPathMax];
    char lines[kLines][kPathMax];
    snprintf(path, sizeof path, "%s/names.dat", dir);
    FILE* names = fopen(path, "r");
    if (names == NULL) return fail("cannot open", path);
    for (int i = 0; i < kLines; ++i) {
        if (fgets(lines[i], kPathMax, names) == NULL) return fail("too few lines in", path);
    }
    fclose(names);

    char input_path[kPathMax], report_path[kPathMax], plot_path[kPathMax], cpt_path[kPathMax];
    join(input_path, dir, lines[4]);
    join(report_path, dir, lines[5]);
    join(plot_path, dir, lines[6]);
    join(cpt_path, dir, lines[7]);
    const int create = O_WRONLY | O_CREAT | O_TRUNC;
    const int report = open(report_path, create, 0644);
    if (report < 0) return fail("cannot create", report_path);
    const int input = open(input_path, O_RDONLY);
    if (input < 0) return fail("cannot open", input_path);
    const int plot = open(plot_path, create, 0644);
    if (plot < 0) return fail("cannot create", plot_path);
    const int cpt = open(cpt_path, O_RDONLY);
    if (cpt < 0) return fail("cannot open", cpt_path);
    if (read_all(input) != 0) return fail("cannot read", input_path);
    close(input);
    if (read_all(cpt) != 0) return fail("cannot read", cpt_path);
    close(cpt);
    if (write_all(report, floor_report_begin, floor_report_end) != 0) {
        return fail("cannot write", report_path);
    }
    if (write_all(plot, floor_plot_begin, floor_plot_end) != 0) {
        return fail("cannot write", plot_path);
    }
    if (close(report) != 0) return fail("cannot close", report_path);
    if (close(plot) != 0) return fail("cannot close", plot_path);
    return 0;
}
