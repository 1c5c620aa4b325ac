// SPDX-License-Identifier: GPL-3.0-or-later
/* xlat: input-to-picture latency of one X window, measured with XTest + DAMAGE.
 *
 *   xlat [-n samples] [-d dist_px] [-p pause_ms] [-j jitter_ms] [-s seed]
 *        [-t timeout_ms] [-r tol_px] [-c [-b X0,Y0,X1,Y1]] [-v] [-m S]
 *        [-x X -y Y] [-w warmup] [-o raw.tsv] [-l label] [-N] WINDOW_ID
 *
 * Each sample: move the pointer (XTestFakeMotionEvent, absolute) between two
 * points dist_px apart inside the window, take t0 (CLOCK_MONOTONIC) right after
 * XFlush, and wait for the first DamageNotify on the window whose rectangle
 * contains or lies within tol_px of the new pointer position: t1.  Damage far
 * from the pointer is ignored.  Then a quiet pause (events drained, damage
 * subtracted) before the next move.  The pause is pause_ms plus a random
 * 0..jitter_ms (default 150 + 0..110 ms, 110 ms = two 18.2 Hz ticks): with a
 * fixed pause the next move would fall at a fixed phase of a periodic
 * presenter (the pause starts at its last present), and every sample would
 * show the same latency.  -s seeds the jitter.  Prints one line per sample and a summary.
 * -m S: only list every damage rectangle for S seconds, moving nothing
 *       (to find animation near the chosen points).
 * -c: count a damage only when the pixels of a small box at the new point
 *     (offsets -b X0,Y0,X1,Y1 from it, default -3,-4,12,14: the tip of an
 *     arrow pointer) differ from what they were before the move.  Needed
 *     where each present damages the whole window (SDL's GPU renderer):
 *     a present that does not yet show the pointer is not counted.  t1 is
 *     still the arrival of that damage event, before the pixels are read.
 * -v: log every damage rectangle seen while waiting.
 * -N: do not descend to the deepest child window under the point.
 * -k KEY0,KEY1: instead of moving the pointer, press and release a key
 *     (an X keysym name), KEY0 and KEY1 in turn; the damage watched is at
 *     the window's centre (or -x/-y), and each key's samples are labelled
 *     LABEL:KEY.  For a key that opens a menu and one that closes it.
 * -B: the buckets of the game: relative motion (XTestFakeRelativeMotionEvent)
 *     of dist_px to the left and to the right in turn.  After the warm-up
 *     the two places the buckets take are found from the window's lower
 *     half (from row -Y Y0): it is read at rest after each of two moves,
 *     and the columns that differ form the two places; the damage watched
 *     is at the middle of the place the buckets go to.  Nothing else may
 *     move there (the play screen before its wave starts).
 * Build: cc -O2 -o xlat xlat.c -lX11 -lXdamage -lXfixes -lXtst -lm
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <math.h>

static double now_ms(void) {
    struct timespec ts; clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
/* wait up to ms for the X connection, to the nanosecond (poll() rounds to whole ms) */
static void wait_fd(int fd, double ms) {
    if (ms <= 0) return;
    struct pollfd pf = { fd, POLLIN, 0 };
    struct timespec ts = { (time_t)(ms / 1e3), (long)(fmod(ms, 1e3) * 1e6) };
    ppoll(&pf, 1, &ts, NULL);
}
static int cmpd(const void *a, const void *b) {
    double x = *(const double *)a, y = *(const double *)b; return (x > y) - (x < y);
}
static double pct(const double *s, int n, double p) {     /* nearest-rank on sorted */
    if (n <= 0) return NAN;
    int k = (int)ceil(p / 100.0 * n) - 1; if (k < 0) k = 0; if (k >= n) k = n - 1;
    return s[k];
}
/* distance from point (px,py) to rectangle, 0 when inside */
static int rect_dist(int px, int py, const XRectangle *r) {
    int dx = 0, dy = 0;
    if (px < r->x) dx = r->x - px; else if (px >= r->x + r->width) dx = px - (r->x + r->width - 1);
    if (py < r->y) dy = r->y - py; else if (py >= r->y + r->height) dy = py - (r->y + r->height - 1);
    return dx > dy ? dx : dy;
}

static XImage *grab(Display *dpy, Window w, int x0, int y0, int x1, int y1) {
    return XGetImage(dpy, w, x0, y0, (unsigned)(x1 - x0 + 1), (unsigned)(y1 - y0 + 1), AllPlanes, ZPixmap);
}
static int differs(XImage *a, XImage *b) {
    if (!a || !b) return 1;
    for (int y = 0; y < a->height; y++)
        for (int x = 0; x < a->width; x++)
            if (XGetPixel(a, x, y) != XGetPixel(b, x, y)) return 1;
    return 0;
}

/* One move of a sample: a key pressed and released (key), a relative motion
 * (rel, in pixels), else the pointer put at root point x, y. */
static void move(Display *dpy, KeyCode key, int rel, int x, int y) {
    if (key) {
        XTestFakeKeyEvent(dpy, key, True, CurrentTime);
        XTestFakeKeyEvent(dpy, key, False, CurrentTime);
    } else if (rel) {
        XTestFakeRelativeMotionEvent(dpy, rel, 0, CurrentTime);
    } else {
        XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    }
    XFlush(dpy);
}

/* ms of quiet: whatever comes meanwhile is read and dropped */
static void rest(Display *dpy, double ms) {
    double until = now_ms() + ms;
    for (;;) {
        while (XPending(dpy)) { XEvent e; XNextEvent(dpy, &e); }
        double left = until - now_ms();
        if (left <= 0) return;
        wait_fd(ConnectionNumber(dpy), left);
    }
}

/* -B: the buckets' two places.  Moves left then right (the warm-up ended
 * with a move to the right, so the turns go on as before), reads the lower
 * part of the window at rest after each, and takes the columns that differ:
 * two runs of them split at their widest gap, the left one where a move to
 * the left puts the buckets.  The point watched is the middle of each run,
 * at the middle of the rows that differ there. */
static int find_places(Display *dpy, Window win, const XWindowAttributes *wa, int ox, int oy,
                       int dist, int y0, int tx[2], int ty[2]) {
    if (y0 < 0) y0 = wa->height / 2;
    XImage *at[2];
    for (int s = 0; s < 2; s++) {
        move(dpy, 0, s ? dist : -dist, ox, oy);
        rest(dpy, 400);
        at[s] = grab(dpy, win, 0, y0, wa->width - 1, wa->height - 1);
        if (!at[s]) { fprintf(stderr, "xlat: cannot read the window\n"); return 0; }
    }
    int w = at[0]->width, h = at[0]->height, first = -1, last = -1, gap = 0, split = -1, prev = -1;
    char *col = calloc(w, 1);
    for (int x = 0; x < w; x++) {
        for (int y = 0; y < h && !col[x]; y++) col[x] = XGetPixel(at[0], x, y) != XGetPixel(at[1], x, y);
        if (!col[x]) continue;
        if (first < 0) first = x;
        if (prev >= 0 && x - prev > gap) { gap = x - prev; split = x; }
        prev = last = x;
    }
    int ok = split > 0 && gap > 8;
    if (ok) {
        int run[2][2] = {{first, split - gap}, {split, last}};
        for (int s = 0; s < 2; s++) {
            int r0 = -1, r1 = -1;
            for (int y = 0; y < h; y++)
                for (int x = run[s][0]; x <= run[s][1]; x++)
                    if (XGetPixel(at[0], x, y) != XGetPixel(at[1], x, y)) { if (r0 < 0) r0 = y; r1 = y; break; }
            tx[s] = (run[s][0] + run[s][1]) / 2;
            ty[s] = y0 + (r0 + r1) / 2;
        }
        fprintf(stderr, "xlat: the buckets' places: columns %d..%d and %d..%d; watched at %d,%d and %d,%d\n",
                run[0][0], run[0][1], run[1][0], run[1][1], tx[0], ty[0], tx[1], ty[1]);
    } else {
        fprintf(stderr, "xlat: the buckets' two places not found (columns %d..%d, widest gap %d)\n",
                first, last, gap);
    }
    free(col);
    XDestroyImage(at[0]);
    XDestroyImage(at[1]);
    return ok;
}

int main(int argc, char **argv) {
    int n = 250, dist = 60, pause_ms = 150, timeout_ms = 500, tol = 24, warm = 5, descend = 1;
    int cx = -1, cy = -1, verbose = 0, monitor_s = 0, jitter_ms = 110, check = 0;
    int bx0 = -3, by0 = -4, bx1 = 12, by1 = 14;
    long seed = 1;
    const char *label = "target", *rawpath = NULL;
    char keyname[2][64] = {"", ""};
    int keys = 0, buckets = 0, band_y = -1;
    int c;
    while ((c = getopt(argc, argv, "n:d:p:j:s:t:r:x:y:w:o:l:Nvm:cb:k:BY:")) != -1) switch (c) {
        case 'n': n = atoi(optarg); break;       case 'd': dist = atoi(optarg); break;
        case 'p': pause_ms = atoi(optarg); break; case 't': timeout_ms = atoi(optarg); break;
        case 'r': tol = atoi(optarg); break;     case 'x': cx = atoi(optarg); break;
        case 'y': cy = atoi(optarg); break;      case 'w': warm = atoi(optarg); break;
        case 'o': rawpath = optarg; break;       case 'l': label = optarg; break;
        case 'N': descend = 0; break;           case 'v': verbose = 1; break;
        case 'm': monitor_s = atoi(optarg); break;
        case 'c': check = 1; break;
        case 'b': if (sscanf(optarg, "%d,%d,%d,%d", &bx0, &by0, &bx1, &by1) != 4) return 2; break;
        case 'j': jitter_ms = atoi(optarg); break; case 's': seed = atol(optarg); break;
        case 'k': if (sscanf(optarg, "%63[^,],%63s", keyname[0], keyname[1]) != 2) return 2; keys = 1; break;
        case 'B': buckets = 1; break;
        case 'Y': band_y = atoi(optarg); break;
        default: fprintf(stderr, "usage: see source\n"); return 2;
    }
    if (optind >= argc) { fprintf(stderr, "xlat: window id missing\n"); return 2; }
    Window win = (Window)strtoul(argv[optind], NULL, 0);

    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) { fprintf(stderr, "xlat: cannot open display\n"); return 1; }
    int dev, der, xev, xer, maj, min;
    if (!XDamageQueryExtension(dpy, &dev, &der)) { fprintf(stderr, "xlat: no DAMAGE\n"); return 1; }
    if (!XTestQueryExtension(dpy, &xev, &xer, &maj, &min)) { fprintf(stderr, "xlat: no XTEST\n"); return 1; }
    Window root = DefaultRootWindow(dpy);

    XWindowAttributes wa;
    if (!XGetWindowAttributes(dpy, win, &wa)) { fprintf(stderr, "xlat: bad window\n"); return 1; }
    if (cx < 0) cx = wa.width / 2;
    if (cy < 0) cy = wa.height / 2;
    /* the window's origin on the root */
    int ox, oy; Window child;
    XTranslateCoordinates(dpy, win, root, 0, 0, &ox, &oy, &child);
    /* optionally watch the deepest child under the centre (SDL 1.2 draws into a child) */
    if (descend) {
        Window w = win; int lx = cx, ly = cy;
        for (;;) {
            int nx, ny; Window ch = None;
            XTranslateCoordinates(dpy, w, w, lx, ly, &nx, &ny, &ch);
            if (ch == None) break;
            XTranslateCoordinates(dpy, w, ch, lx, ly, &nx, &ny, &child);
            XWindowAttributes ca; XGetWindowAttributes(dpy, ch, &ca);
            if (ca.class != InputOutput || ca.map_state != IsViewable) break;
            w = ch; lx = nx; ly = ny;
        }
        if (w != win) {
            fprintf(stderr, "xlat: watching child 0x%lx of 0x%lx\n", w, win);
            win = w; cx = lx; cy = ly;
            XGetWindowAttributes(dpy, win, &wa);
            XTranslateCoordinates(dpy, win, root, 0, 0, &ox, &oy, &child);
        }
    }
    /* the point watched after a move to each side, and each side's key */
    int tx[2] = {cx - dist / 2, cx + dist / 2}, ty[2] = {cy, cy};
    KeyCode keycode[2] = {0, 0};
    if (keys) {
        for (int k = 0; k < 2; k++) {
            KeySym sym = XStringToKeysym(keyname[k]);
            keycode[k] = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
            if (!keycode[k]) { fprintf(stderr, "xlat: no key %s\n", keyname[k]); return 2; }
            tx[k] = cx; ty[k] = cy;
        }
        fprintf(stderr, "xlat: %s window 0x%lx %dx%d at %d,%d; keys %s and %s, watched at %d,%d\n",
                label, win, wa.width, wa.height, ox, oy, keyname[0], keyname[1], cx, cy);
    } else if (buckets) {
        fprintf(stderr, "xlat: %s window 0x%lx %dx%d at %d,%d; relative moves of %d px\n",
                label, win, wa.width, wa.height, ox, oy, dist);
    } else {
        fprintf(stderr, "xlat: %s window 0x%lx %dx%d at %d,%d; points %d,%d and %d,%d (window coords)\n",
                label, win, wa.width, wa.height, ox, oy, tx[0], ty[0], tx[1], ty[1]);
    }

    Damage dmg = XDamageCreate(dpy, win, XDamageReportRawRectangles);
    XFixesHideCursor(dpy, root);   /* the server's own cursor must never count */
    XSync(dpy, False);

    if (monitor_s > 0) {
        double t0 = now_ms(), end = t0 + monitor_s * 1e3;
        int fd = ConnectionNumber(dpy);
        while (now_ms() < end) {
            while (XPending(dpy)) {
                XEvent e; XNextEvent(dpy, &e);
                if (e.type == dev + XDamageNotify) {
                    XDamageNotifyEvent *d = (XDamageNotifyEvent *)&e;
                    printf("%9.2f ms damage %d,%d %ux%u\n", now_ms() - t0,
                           d->area.x, d->area.y, d->area.width, d->area.height);
                }
            }
            struct pollfd pf = { fd, POLLIN, 0 };
            poll(&pf, 1, 50);
        }
        XCloseDisplay(dpy);
        return 0;
    }

    FILE *raw = rawpath ? fopen(rawpath, "w") : NULL;
    if (raw) fprintf(raw, "label\tsample\tt0_ms\tt1_ms\tlat_ms\thit_x\thit_y\thit_w\thit_h\n");
    double *lat = calloc(n, sizeof *lat);
    srand48(seed);
    int got = 0, timeouts = 0, fd = ConnectionNumber(dpy);
    double tbase = now_ms();

    for (int i = -warm; i < n; i++) {
        int side = (i & 1);
        if (i == 0 && buckets && !find_places(dpy, win, &wa, ox, oy, dist, band_y, tx, ty)) return 1;
        int px = tx[side], py = ty[side];
        /* quiet pause: drain everything, forget accumulated damage */
        double until = now_ms() + pause_ms + drand48() * jitter_ms;
        for (;;) {
            while (XPending(dpy)) { XEvent e; XNextEvent(dpy, &e); }
            double left = until - now_ms();
            if (left <= 0) break;
            wait_fd(fd, left);
        }
        XImage *ref = NULL;
        int gx0 = px + bx0, gy0 = py + by0, gx1 = px + bx1, gy1 = py + by1;
        if (gx0 < 0) gx0 = 0; if (gy0 < 0) gy0 = 0;
        if (gx1 >= wa.width) gx1 = wa.width - 1; if (gy1 >= wa.height) gy1 = wa.height - 1;
        if (check) ref = grab(dpy, win, gx0, gy0, gx1, gy1);
        XDamageSubtract(dpy, dmg, None, None);
        XSync(dpy, False);
        while (XPending(dpy)) { XEvent e; XNextEvent(dpy, &e); }

        move(dpy, keys ? keycode[side] : 0, buckets ? (side ? dist : -dist) : 0, ox + px, oy + py);
        double t0 = now_ms(), t1 = -1;
        XRectangle hit = {0, 0, 0, 0};
        while (t1 < 0) {
            while (t1 < 0 && XPending(dpy)) {
                XEvent e; XNextEvent(dpy, &e);
                if (e.type == dev + XDamageNotify) {
                    XDamageNotifyEvent *d = (XDamageNotifyEvent *)&e;
                    if (verbose)
                        fprintf(stderr, "  +%.2f ms damage %d,%d %ux%u\n", now_ms() - t0,
                                d->area.x, d->area.y, d->area.width, d->area.height);
                    if (d->drawable == win && rect_dist(px, py, &d->area) <= tol) {
                        double te = now_ms();
                        if (check) {
                            XImage *cur = grab(dpy, win, gx0, gy0, gx1, gy1);
                            int ch = differs(ref, cur);
                            if (cur) XDestroyImage(cur);
                            if (!ch) { if (verbose) fprintf(stderr, "    (pixels unchanged)\n"); continue; }
                        }
                        t1 = te; hit = d->area;
                    }
                }
            }
            if (t1 >= 0) break;
            double left = t0 + timeout_ms - now_ms();
            if (left <= 0) break;
            wait_fd(fd, left);
        }
        if (ref) XDestroyImage(ref);
        if (i < 0) continue;                    /* warm-up moves */
        char name[160];
        snprintf(name, sizeof name, keys ? "%s:%s" : "%s", label, keyname[side]);
        if (t1 < 0) {
            timeouts++;
            printf("%s %4d timeout\n", name, i);
            if (raw) fprintf(raw, "%s\t%d\t%.3f\tNA\tNA\t\t\t\t\n", name, i, t0 - tbase);
        } else {
            lat[got++] = t1 - t0;
            printf("%s %4d %7.2f ms  rect %d,%d %ux%u\n", name, i, t1 - t0, hit.x, hit.y, hit.width, hit.height);
            if (raw) fprintf(raw, "%s\t%d\t%.3f\t%.3f\t%.3f\t%d\t%d\t%u\t%u\n", name, i,
                             t0 - tbase, t1 - tbase, t1 - t0, hit.x, hit.y, hit.width, hit.height);
        }
        fflush(stdout);
    }
    qsort(lat, got, sizeof *lat, cmpd);
    double mean = 0; for (int k = 0; k < got; k++) mean += lat[k]; if (got) mean /= got;
    printf("SUMMARY %s: count %d timeouts %d  min %.2f  median %.2f  mean %.2f  p95 %.2f  max %.2f ms\n",
           label, got, timeouts, got ? lat[0] : NAN, pct(lat, got, 50), mean, pct(lat, got, 95),
           got ? lat[got - 1] : NAN);
    if (raw) fclose(raw);
    XDamageDestroy(dpy, dmg);
    XCloseDisplay(dpy);
    return 0;
}
