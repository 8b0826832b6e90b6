#!/usr/bin/env python3
"""CPU seconds the reference library (Debian's python3-pil) takes for the operations
that bench/image measures, on the same kind of pictures.

  /usr/bin/python3 reference_timing.py DIR
DIR holds grad_4096x4096_v0.png, grad_4096x4096_v3.png and grad_4316x4326_v1.png
(made by the shared gen_images.py). Process CPU time is reported, so the figures
stay meaningful on a machine shared with other work; the save also gives its wall time.
"""
import os
import sys
import time

from PIL import Image


def cpu(fn, reps=3):
    best = None
    for _ in range(reps):
        t = time.process_time()
        r = fn()
        dt = time.process_time() - t
        best = dt if best is None else min(best, dt)
    return best, r


def main(d):
    a = Image.open(os.path.join(d, "grad_4096x4096_v0.png"))
    a.load()
    b = Image.open(os.path.join(d, "grad_4096x4096_v3.png"))
    b.load()
    lz = Image.Resampling.LANCZOS
    print("resize 4096->2048: %.3f s" % cpu(lambda: a.resize((2048, 2048), lz))[0])

    def fit():
        canvas = Image.new("RGBA", (864, 540))
        canvas.paste(a.resize((540, 540), lz), (162, 0))
        return canvas
    print("fit 4096 into 864x540: %.3f s" % cpu(fit)[0])
    print("over 4096x4096: %.3f s" % cpu(lambda: Image.alpha_composite(a, b))[0])

    def load():
        im = Image.open(os.path.join(d, "grad_4096x4096_v0.png"))
        im.load()
    print("png load 4096x4096: %.3f s" % cpu(load)[0])
    big = Image.open(os.path.join(d, "grad_4316x4326_v1.png"))
    big.load()
    out = os.path.join(d, "saved.png")
    wall = time.perf_counter()
    save_cpu = cpu(lambda: big.save(out), 1)[0]
    wall = time.perf_counter() - wall
    print("png save 4316x4326: %.3f s (wall %.3f s), %d bytes" % (save_cpu, wall,
                                                                os.path.getsize(out)))


if __name__ == "__main__":
    main(sys.argv[1])
