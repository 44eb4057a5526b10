import styles from "./Sparkline.module.css";

const WIDTH = 100;
const HEIGHT = 28;

/** The polyline points of `values` over `xs`, both scaled into the box (y up). */
export function sparkPoints(xs: readonly number[], values: readonly (number | null)[], xMin: number, xMax: number, yMin: number, yMax: number): string {
  const xSpan = xMax - xMin || 1;
  const ySpan = yMax - yMin || 1;
  const points: string[] = [];
  values.forEach((v, i) => {
    if (v === null) return;
    const x = ((xs[i] - xMin) / xSpan) * WIDTH;
    const y = HEIGHT - 2 - ((v - yMin) / ySpan) * (HEIGHT - 4);
    points.push(`${x.toFixed(1)},${y.toFixed(1)}`);
  });
  return points.join(" ");
}

/**
 * A small trend line without axes (drawn as SVG: a few dozen points need no
 * chart library). `from`/`to` are the period's ends in Unix seconds.
 */
export function Sparkline(props: { xs: readonly number[]; lines: readonly (readonly (number | null)[])[]; from: number; to: number }) {
  const all = props.lines.flat().filter((v): v is number => v !== null);
  if (all.length < 2) return <svg className={styles.sparkline} aria-hidden="true" />;
  const yMin = Math.min(...all);
  const yMax = Math.max(...all);
  return (
    <svg className={styles.sparkline} viewBox={`0 0 ${WIDTH} ${HEIGHT}`} preserveAspectRatio="none" aria-hidden="true">
      {props.lines.map((values, i) => (
        <polyline key={i} className={i === 0 ? styles.line1 : styles.line2} points={sparkPoints(props.xs, values, props.from, props.to, yMin, yMax)} />
      ))}
    </svg>
  );
}
