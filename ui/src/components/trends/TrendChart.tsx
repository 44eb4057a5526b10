import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type uPlot from "uplot";
import "uplot/dist/uPlot.min.css";
import { timeRange, timeTickLabels, valueAxisWidth, valueRange } from "./axes";
import { isFlagged } from "./bands";
import { contextLabel, type Tone } from "../../lib/measurementKinds";
import { readChartColours, watchColourScheme, type ChartColours } from "./chartColours";
import { rounded, type ChartPoints, type ChartDescription } from "./series";
import styles from "./TrendChart.module.css";

/** Width assumed until the chart's element has been laid out. */
const FALLBACK_WIDTH = 600;

type UPlotClass = typeof uPlot;

/**
 * uPlot builds a number format for `navigator.language` when it is loaded.
 * Under the POSIX locale (LANG=C, as on many build and CI machines) WebKitGTK
 * reports "C", which is no locale tag, and the format throws: the chart
 * would never draw. Such a language reads as the page's own (zh-CN) instead.
 */
function ensureUsableLanguage(): void {
  try {
    Intl.getCanonicalLocales(navigator.language);
  } catch {
    const pageLanguage = document.documentElement.lang || "zh-CN";
    Object.defineProperty(navigator, "language", { configurable: true, get: () => pageLanguage });
  }
}

/**
 * uPlot is loaded on first use: it reads the display's pixel ratio when it
 * is loaded, which needs a real window. Where it cannot load (or a canvas
 * cannot be drawn) the chart stays empty and its text summary still says
 * what it would show.
 */
function loadUPlot(): Promise<UPlotClass> {
  ensureUsableLanguage();
  return import("uplot").then((module) => module.default);
}

function toneColour(tone: Tone, colours: ChartColours): string {
  if (tone === "normal") return colours.normal;
  if (tone === "elevated") return colours.elevated;
  return colours.high;
}

/** Shades the chart's background with the bands of the kind's table. */
function drawBands(u: uPlot, chartKind: ChartDescription<string>, colours: ChartColours) {
  const ctx = u.ctx;
  const { left, top, width, height } = u.bbox;
  ctx.save();
  // WebKit's print path drops a canvas's transparency (transparent pixels
  // print black), so a chart meant for paper paints its paper first.
  if (colours.background) {
    ctx.fillStyle = colours.background;
    ctx.fillRect(0, 0, ctx.canvas.width, ctx.canvas.height);
  }
  if (chartKind.shade) {
    const bands = chartKind.shade;
    bands.forEach((band, i) => {
      const next = bands[i + 1];
      const lower = band.from ?? band.above ?? -Infinity;
      const upper = next ? (next.from ?? next.above ?? Infinity) : Infinity;
      const yLow = Number.isFinite(lower) ? u.valToPos(lower, "y", true) : top + height;
      const yHigh = Number.isFinite(upper) ? u.valToPos(upper, "y", true) : top;
      const y0 = Math.max(top, Math.min(yLow, yHigh));
      const y1 = Math.min(top + height, Math.max(yLow, yHigh));
      if (y1 <= y0) return;
      ctx.fillStyle = toneColour(band.tone, colours);
      ctx.fillRect(left, y0, width, y1 - y0);
    });
  }
  ctx.strokeStyle = colours.limit;
  ctx.lineWidth = uPlotPixelRatio(u);
  ctx.setLineDash([4 * uPlotPixelRatio(u), 4 * uPlotPixelRatio(u)]);
  for (const limit of chartKind.limits) {
    const y = Math.round(u.valToPos(limit.value, "y", true));
    if (y < top || y > top + height) continue;
    ctx.beginPath();
    ctx.moveTo(left, y);
    ctx.lineTo(left + width, y);
    ctx.stroke();
  }
  ctx.restore();
}

function uPlotPixelRatio(u: uPlot): number {
  return u.ctx.canvas.width / Math.max(1, u.width);
}

/** The fewest CSS pixels per reading at which out-of-range points are ringed. */
const MIN_RING_SPACING = 4;

/** Rings the points whose value is out of range. */
function drawFlags(u: uPlot, data: ChartPoints, colours: ChartColours) {
  const ctx = u.ctx;
  const ratio = uPlotPixelRatio(u);
  // Rings say which points are out of range only where points stand apart;
  // in a year or more of daily readings they would merge into a smear.
  if (data.xs.length * MIN_RING_SPACING > u.bbox.width / ratio) return;
  const main = data.lines[0];
  ctx.save();
  ctx.strokeStyle = colours.flag;
  ctx.lineWidth = 2 * ratio;
  const radius = 5 * ratio;
  // One path for every ring: thousands of separate strokes are slow on a software-drawn canvas.
  ctx.beginPath();
  for (let i = 0; i < data.xs.length; i++) {
    if (!isFlagged(data.flags[i]) || main[i] === null) continue;
    const x = u.valToPos(data.xs[i], "x", true);
    const y = u.valToPos(main[i]!, "y", true);
    ctx.moveTo(x + radius, y);
    ctx.arc(x, y, radius, 0, 2 * Math.PI);
  }
  ctx.stroke();
  ctx.restore();
}

/** Fewest CSS pixels between time ticks: room for a "12-16 08:00" label. */
const TIME_LABEL_SPACE = 90;

/**
 * The chart's uPlot options. The time axis spans the readings themselves:
 * for a lone reading uPlot offers a range some thousand days wide before
 * asking, which no reading would justify.
 */
export function chartOptions(
  chartKind: ChartDescription<string>,
  data: ChartPoints,
  colours: ChartColours,
  width: number,
  height: number,
  onCursor: (u: uPlot) => void,
  onDrawn?: (u: uPlot) => void,
): uPlot.Options {
  const hasSecond = data.lines.length > 1;
  const secondOwnScale = chartKind.kind === "weight";
  const range = (_u: uPlot, min: number | null, max: number | null): uPlot.Range.MinMax =>
    valueRange(min, max, chartKind.view);
  const axisStyle = { stroke: colours.axis, grid: { stroke: colours.grid, width: 1 }, ticks: { stroke: colours.grid } };
  const series: uPlot.Series[] = [
    {},
    { label: chartKind.lines[0].label, stroke: colours.lines[0], width: 2, scale: "y", spanGaps: true },
  ];
  if (hasSecond) {
    series.push({
      label: chartKind.lines[1]?.label ?? "BMI",
      stroke: colours.lines[1],
      width: 2,
      dash: [6, 4],
      scale: secondOwnScale ? "second" : "y",
      spanGaps: true,
    });
  }
  const axes: uPlot.Axis[] = [
    { ...axisStyle, space: TIME_LABEL_SPACE, values: (_u, splits, _axis, _space, step) => timeTickLabels(splits, step) },
    { ...axisStyle, scale: "y", size: (_u, values) => valueAxisWidth(values) },
  ];
  if (hasSecond && secondOwnScale)
    axes.push({ ...axisStyle, scale: "second", side: 1, size: (_u, values) => valueAxisWidth(values), grid: { show: false } });
  return {
    width,
    height,
    legend: { show: false },
    cursor: { lock: true, points: { size: 8 }, drag: { x: false, y: false } },
    scales: {
      x: { time: true, range: () => timeRange(data.xs[0], data.xs[data.xs.length - 1]) },
      y: { range }, second: { range: (_u, min, max) => [(min ?? 18) - 1, (max ?? 25) + 1] } },
    series,
    axes,
    hooks: {
      drawClear: [(u) => drawBands(u, chartKind, colours)],
      draw: [
        (u) => {
          drawFlags(u, data, colours);
          onDrawn?.(u);
        },
      ],
      setCursor: [onCursor],
    },
  };
}

interface Hover {
  index: number;
  left: number;
  top: number;
}

/**
 * One measurement kind drawn over time on a canvas (uPlot): the band table
 * shading the background, out-of-range points ringed, a second line dashed.
 * Pointing at (or tapping) a point shows its date, time, values and note; a
 * click pins it. `summary` is the chart's text alternative for screen readers.
 */
export function TrendChart(props: {
  chartKind: ChartDescription<string>;
  data: ChartPoints;
  height: number;
  summary: string;
  interactive?: boolean;
  /** Drawn in ink for paper rather than in the theme's colours. */
  ink?: boolean;
  /** Changed to have the chart drawn again from scratch. */
  drawing?: number;
}) {
  const { chartKind, data, height } = props;
  const interactive = props.interactive ?? true;
  const ink = props.ink ?? false;
  const rootRef = useRef<HTMLDivElement>(null);
  const printPictureRef = useRef<HTMLImageElement>(null);
  const hostRef = useRef<HTMLDivElement>(null);
  const chartRef = useRef<uPlot | null>(null);
  const [hover, setHover] = useState<Hover | null>(null);
  const [scheme, setScheme] = useState(0);

  useEffect(() => watchColourScheme(() => setScheme((n) => n + 1)), []);

  useLayoutEffect(() => {
    const host = hostRef.current;
    const root = rootRef.current;
    if (!host || !root || data.xs.length === 0) return;
    let cancelled = false;
    setHover(null);
    const onCursor = (u: uPlot) => {
      const index = u.cursor.idx;
      if (!interactive || index === null || index === undefined || u.cursor.left === undefined || u.cursor.left < 0) {
        setHover(null);
        return;
      }
      setHover({ index, left: u.cursor.left + u.over.offsetLeft, top: (u.cursor.top ?? 0) + u.over.offsetTop });
    };
    void loadUPlot()
      .then((UPlot) => {
        if (cancelled) return;
        const width = host.clientWidth || FALLBACK_WIDTH;
        // WebKit's print path leaves a canvas black, so a chart meant for paper
        // is also kept as a picture, which the printed page shows instead.
        const onDrawn = ink
          ? (u: uPlot) =>
              u.ctx.canvas.toBlob((blob) => {
                const picture = printPictureRef.current;
                if (!blob || !picture || cancelled) return;
                if (picture.src) URL.revokeObjectURL(picture.src);
                picture.src = URL.createObjectURL(blob);
              })
          : undefined;
        const options = chartOptions(chartKind, data, readChartColours(root), width, height, onCursor, onDrawn);
        chartRef.current = new UPlot(options, [data.xs, ...data.lines] as uPlot.AlignedData, host);
      })
      .catch(() => {
        // No drawing surface here (a test's document): the text summary stands in.
      });
    return () => {
      cancelled = true;
      chartRef.current?.destroy();
      chartRef.current = null;
    };
  }, [chartKind, data, height, scheme, interactive, ink, props.drawing]);

  useEffect(() => {
    const host = hostRef.current;
    if (!host || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      const chart = chartRef.current;
      if (chart && host.clientWidth > 0 && host.clientWidth !== chart.width) chart.setSize({ width: host.clientWidth, height });
    });
    observer.observe(host);
    return () => observer.disconnect();
  }, [height]);

  const reading = hover ? data.readings[hover.index] : undefined;
  const hostWidth = hostRef.current?.clientWidth ?? FALLBACK_WIDTH;
  return (
    <div ref={rootRef} className={props.ink ? `${styles.chart} ${styles.ink}` : styles.chart} role="img" aria-label={props.summary}>
      {data.xs.length === 0 ? (
        <div className={styles.empty} style={{ height }}>
          这段时间没有{chartKind.label}记录
        </div>
      ) : (
        <div ref={hostRef} className={styles.canvasHost} style={{ height }} data-testid="trend-canvas" />
      )}
      {ink && data.xs.length > 0 && <img ref={printPictureRef} alt="" className={styles.printPicture} />}
      {hover && reading && (
        <div
          className={styles.tooltip}
          role="tooltip"
          style={{
            top: Math.max(0, hover.top - 10),
            left: hover.left > hostWidth - 180 ? undefined : hover.left + 14,
            right: hover.left > hostWidth - 180 ? hostWidth - hover.left + 14 : undefined,
          }}
        >
          <div className={styles.tooltipDate}>
            {reading.date}
            {reading.time ? ` ${reading.time}` : ""}
            {contextLabel(reading.context) ? ` · ${contextLabel(reading.context)}` : ""}
          </div>
          {chartKind.lines.map((line, i) => {
            const value = data.lines[i]?.[hover.index];
            return value === null || value === undefined ? null : (
              <div key={line.label}>
                {line.label}：{rounded(value, 2)} {chartKind.unit}
              </div>
            );
          })}
          {data.lines.length > chartKind.lines.length && data.lines[chartKind.lines.length][hover.index] !== null && (
            <div>BMI：{data.lines[chartKind.lines.length][hover.index]}</div>
          )}
          {isFlagged(data.flags[hover.index]) && <div>{data.flags[hover.index]!.word}</div>}
          {reading.notes !== "" && <div className={styles.tooltipNote}>{reading.notes}</div>}
        </div>
      )}
    </div>
  );
}
