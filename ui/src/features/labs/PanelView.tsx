import { findTest, flagMarks, historyOf, rangeOf, testLabel } from "../../lib/labs";
import type { LabCatalogue, LabPanel } from "../../types";
import styles from "./LabsPage.module.css";

/** How many results of each test the panel view sets side by side. */
export const RESULTS_SIDE_BY_SIDE = 3;

/**
 * An opened panel: each of its tests with its last three results (this
 * panel's and the member's earlier ones, newest first) side by side, each
 * with its date and flag, and the range this panel printed (else the default).
 */
export function PanelView(props: { panel: LabPanel; panels: readonly LabPanel[]; catalogue: LabCatalogue | null; onTrend: (test: string) => void }) {
  const { panel, panels, catalogue } = props;
  const upToThis = panels.filter((p) => p.date < panel.date || (p.date === panel.date && p.created_at <= panel.created_at));
  return (
    <table className={styles.sideBySide} aria-label={`${panel.title} 最近三次结果`}>
      <thead>
        <tr>
          <th>项目</th>
          <th>参考范围</th>
          <th>本次</th>
          <th>上次</th>
          <th>上上次</th>
        </tr>
      </thead>
      <tbody>
        {panel.results.map((row, index) => {
          const history = historyOf(upToThis, row.test).slice(0, RESULTS_SIDE_BY_SIDE);
          return (
            <tr key={`${row.test}-${index}`}>
              <td>
                <button type="button" className={styles.testLink} onClick={() => props.onTrend(row.test)}>
                  {testLabel(catalogue, row.test)}
                </button>
              </td>
              <td>{rangeOf(row, findTest(catalogue, row.test)) || "—"}</td>
              {Array.from({ length: RESULTS_SIDE_BY_SIDE }, (_, i) => {
                const earlier = history[i];
                if (!earlier) return <td key={i} className={styles.muted}>—</td>;
                return (
                  <td key={i}>
                    <span className={styles.value} data-flag={earlier.result.flag}>
                      {earlier.result.value}
                      {flagMarks[earlier.result.flag] && ` ${flagMarks[earlier.result.flag]}`}
                    </span>{" "}
                    <span className={styles.muted}>{earlier.result.unit}</span>
                    <div className={styles.date}>{earlier.panel.date}</div>
                  </td>
                );
              })}
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
