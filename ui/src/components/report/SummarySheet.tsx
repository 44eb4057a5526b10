import { useMemo } from "react";
import type { MedicalRecord } from "../../types";
import type { Reading } from "../trends/reading";
import { chartData, chartSpec, periodStart } from "../trends/series";
import { chartSummary } from "../trends/summaryText";
import { TrendChart } from "../trends/TrendChart";
import { figure, genderText, meanBloodPressure, reportData, summaryKinds, type Profile } from "./reportData";
import { measurementKinds } from "../../lib/measurementKinds";
import styles from "./Report.module.css";

const CHART_HEIGHT = 150;

function RecordLine(props: { record: MedicalRecord; withContent?: boolean }) {
  const { record } = props;
  return (
    <tr>
      <td>{record.date}</td>
      <td>{record.title}</td>
      {props.withContent !== false && <td className={styles.content}>{record.content}</td>}
    </tr>
  );
}

/**
 * "就诊摘要": who the member is, allergies first, current medications, the
 * latest check-up, vaccinations, and the period's blood pressure, heart rate
 * and blood sugar as charts and a table.
 */
export function SummarySheet(props: {
  member: Profile;
  records: readonly MedicalRecord[];
  readings: readonly Reading[];
  today: string;
  days: number;
}) {
  const { member, records, readings, today, days } = props;
  const start = periodStart(today, days);
  const data = useMemo(() => reportData(member, records, readings, today, start), [member, records, readings, today, start]);
  const charts = useMemo(
    () => summaryKinds.map((kind) => ({ chartKind: chartSpec(kind), data: chartData(readings.filter((r) => r.date <= today), kind, start) })),
    [readings, today, start],
  );
  const checkup = data.latestCheckup;
  const bp = meanBloodPressure(data);
  return (
    <article className={styles.paper} aria-label="就诊摘要">
      <h1 className={styles.title}>就诊摘要 · {member.name}</h1>
      <p className={styles.made}>生成日期：{today}；体征统计：近 {days} 天（{start} 至 {today}）</p>
      <div className={styles.facts}>
        <span className={styles.fact}><span className={styles.factLabel}>性别：</span>{genderText(member.gender) || "—"}</span>
        <span className={styles.fact}><span className={styles.factLabel}>年龄：</span>{data.age === null ? "—" : `${data.age} 岁`}</span>
        <span className={styles.fact}><span className={styles.factLabel}>关系：</span>{data.relationship || "—"}</span>
        <span className={styles.fact}><span className={styles.factLabel}>血型：</span>{data.bloodType}</span>
        <span className={styles.fact}><span className={styles.factLabel}>出生日期：</span>{member.birth_date || "—"}</span>
        <span className={styles.fact}><span className={styles.factLabel}>紧急联系人：</span>{data.emergencyContact || "—"}</span>
      </div>
      <div className={styles.alert} role="note" aria-label="过敏">
        <div className={styles.alertTitle}>⚠ 过敏：{data.allergies.length === 0 ? "无记录" : data.allergies.map((a) => a.title).join("、")}</div>
        {data.allergies.filter((a) => a.content !== "").map((a) => (
          <div key={a.id} className={styles.content}>{a.title}：{a.content}</div>
        ))}
      </div>
      <div>
        <span className={styles.factLabel}>慢性病：</span>
        <span className={styles.content}>{member.chronic_conditions || "无记录"}</span>
      </div>

      <section className={styles.section}>
        <h2 className={styles.sectionTitle}>当前用药</h2>
        {data.medications.length === 0 ? (
          <p className={styles.none}>无记录</p>
        ) : (
          <table className={styles.table}>
            <thead><tr><th>日期</th><th>药品</th><th>用法与说明</th></tr></thead>
            <tbody>{data.medications.map((r) => <RecordLine key={r.id} record={r} />)}</tbody>
          </table>
        )}
      </section>

      <section className={styles.section}>
        <h2 className={styles.sectionTitle}>最近体检</h2>
        {checkup ? (
          <div>
            <div><strong>{checkup.title}</strong> · {checkup.date}{checkup.hospital && ` · ${checkup.hospital}`}{checkup.doctor && ` · ${checkup.doctor}`}</div>
            {checkup.content && <div className={styles.content}>{checkup.content}</div>}
          </div>
        ) : (
          <p className={styles.none}>无记录</p>
        )}
      </section>

      <section className={styles.section}>
        <h2 className={styles.sectionTitle}>疫苗接种</h2>
        {data.vaccinations.length === 0 ? (
          <p className={styles.none}>无记录</p>
        ) : (
          <table className={styles.table}>
            <thead><tr><th>日期</th><th>疫苗</th></tr></thead>
            <tbody>{data.vaccinations.map((r) => <RecordLine key={r.id} record={r} withContent={false} />)}</tbody>
          </table>
        )}
      </section>

      <section className={styles.section}>
        <h2 className={styles.sectionTitle}>近 {days} 天体征</h2>
        {bp !== "" && <p>平均血压 {bp} {measurementKinds.blood_pressure.unit}</p>}
        <table className={styles.table}>
          <thead>
            <tr><th>项目</th><th>单位</th><th className={styles.num}>次数</th><th className={styles.num}>最低</th><th className={styles.num}>最高</th><th className={styles.num}>平均</th><th className={styles.num}>超出范围</th></tr>
          </thead>
          <tbody>
            {data.measurements.map((row) => (
              <tr key={row.label}>
                <td>{row.label}</td>
                <td>{row.unit}</td>
                <td className={styles.num}>{row.stats?.count ?? 0}</td>
                <td className={styles.num}>{figure(row.stats?.min)}</td>
                <td className={styles.num}>{figure(row.stats?.max)}</td>
                <td className={styles.num}>{figure(row.stats?.mean)}</td>
                <td className={styles.num}>{row.stats ? row.outOfRange : "—"}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <div className={styles.charts}>
          {charts.map(({ chartKind, data: points }) =>
            points.xs.length === 0 ? null : (
              <div key={chartKind.kind} className={styles.chartBox}>
                <div className={styles.chartTitle}>{chartKind.label}（{chartKind.unit}）</div>
                <TrendChart chartKind={chartKind} data={points} height={CHART_HEIGHT} interactive={false} ink summary={chartSummary(chartKind, points, `近${days}天`)} />
              </div>
            ),
          )}
        </div>
      </section>
    </article>
  );
}
