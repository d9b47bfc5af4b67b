"""Draws the magnitude responses written by filter_plot as one PNG per filter type.

Usage: /usr/bin/python3 plot_filters.py <folder of .tsv files> <output folder>
Needs Debian's python3-matplotlib (hence /usr/bin/python3, not a virtual environment's python).
"""
import csv
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

TITLES = {
    "dirty": "Dirty",
    "moog": "Moog",
    "moog2": "Moog2",
    "ch12db": "Ch12db",
    "x0x": "x0x (cutoff and resonance mapped exponentially; panels by F.Param)",
    "8580": "8580",
    "bw24db": "Bw24db",
}
COLOURS = {"250": "tab:blue", "1000": "tab:orange", "4000": "tab:green"}
STYLES = {"0": ":", "0.5": "--", "0.9": "-"}


def read_sheet(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f, delimiter="\t"))
    names = rows[0][1:]
    hz = [float(r[0]) for r in rows[1:]]
    curves = {name: [float(r[i + 1]) for r in rows[1:]] for i, name in enumerate(names)}
    return hz, curves


def plot_sheet(name, hz, curves, out_folder):
    panels = []
    for key in curves:
        panel = key.split("|")[0]
        if panel not in panels:
            panels.append(panel)
    columns = min(len(panels), 2)
    rows = (len(panels) + columns - 1) // columns
    peak = max(max(gains) for gains in curves.values())
    top = max(20, 10 * int(peak / 10 + 1))
    fig, axes = plt.subplots(rows, columns, figsize=(6.5 * columns, 3.8 * rows), squeeze=False)
    for index, panel in enumerate(panels):
        ax = axes[index // columns][index % columns]
        for key, gains in curves.items():
            title, cutoff, resonance = key.split("|")
            if title != panel:
                continue
            ax.semilogx(hz, gains, color=COLOURS[cutoff], linestyle=STYLES[resonance],
                        label=f"{cutoff} Hz, res {resonance}")
        ax.set_title(panel)
        ax.set_xlim(hz[0], hz[-1])
        ax.set_ylim(-60, top)
        ax.set_xlabel("frequency (Hz)")
        ax.set_ylabel("gain (dB)")
        ax.grid(True, which="both", alpha=0.3)
    for index in range(len(panels), rows * columns):
        axes[index // columns][index % columns].axis("off")
    axes[0][0].legend(fontsize="small", ncol=3, loc="lower left")
    fig.suptitle(f"{TITLES.get(name, name)} at 44100 Hz: set cutoff by colour, resonance by line")
    fig.tight_layout()
    fig.savefig(os.path.join(out_folder, f"{name}.png"), dpi=80)
    plt.close(fig)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: plot_filters.py <data folder> <output folder>")
    data_folder, out_folder = sys.argv[1], sys.argv[2]
    os.makedirs(out_folder, exist_ok=True)
    for file_name in sorted(os.listdir(data_folder)):
        if file_name.endswith(".tsv"):
            hz, curves = read_sheet(os.path.join(data_folder, file_name))
            plot_sheet(file_name[:-4], hz, curves, out_folder)


if __name__ == "__main__":
    main()
