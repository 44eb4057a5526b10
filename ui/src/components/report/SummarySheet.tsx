import { useMemo } from "react";
import type { LabCatalogue, LabPanel, MedicalRecord } from "../../types";
import { flagMarks, periodLabs, type LabLine } from "../../lib/labs";
import type { Reading } from "../trends/reading";
import { periodStart } from "../trends/series";
import { chartSummary } from "../trends/summaryText";
import { TrendChart } from "../trends/TrendChart";
import { figure, genderText, meanBloodPressure, reportData, summaryCharts, type DatedValue, type Profile } from "./reportData";
import { measurementKinds, measurementRules, type MeasurementField } from "../../lib/measurementKinds";
import type { DoseLogEntry, Medication } from "../../lib/medications";
import { adherenceText, reportMedicines, STOPPED_DAYS, UNPLANNED_RECORDS_HEADING, type ReportMedicines } from "./reportMedicines";
import styles from "./Report.module.css";

const CHART_HEIGHT = 150;

/** A table of at most this many records is kept with its heading as one block (see .keep); a longer one may break across pages. */
const KEPT_TABLE_ROWS = 10;

/** A table of records under a section's heading: its date, its title (`titleHeader`) and, when `contentHeader` is given, its content. */
function RecordSection(props: { heading: string; records: readonly MedicalRecord[]; titleHeader: string; contentHeader?: string }) {
  const { heading, records, titleHeader, contentHeader } = props;
  return (
    <section className={styles.section}>
      <div className={records.length <= KEPT_TABLE_ROWS ? styles.keep : undefined}>
        <h2 className={styles.sectionTitle}>{heading}</h2>
        {records.length === 0 ? (
          <p className={styles.none}>无记录</p>
        ) : (
          <table className={styles.table}>
            <thead>
              <tr>
                <th>日期</th>
                <th>{titleHeader}</th>
                {contentHeader && <th>{contentHeader}</th>}
              </tr>
            </thead>
            <tbody>
              {records.map((record) => (
                <tr key={record.id}>
                  <td>{record.date}</td>
                  <td>{record.title}</td>
                  {contentHeader && <td className={styles.content}>{record.content}</td>}
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
    </section>
  );
}

/** The member's plans: the current ones with their adherence over the period, those stopped lately, and the 常用药 records beside them. */
function PlanSections(props: { medicines: ReportMedicines; log: readonly DoseLogEntry[]; start: string; days: number }) {
  const { medicines, log, start } = props;
  return (
    <>
      <section className={styles.section}>
        <div className={medicines.current.length <= KEPT_TABLE_ROWS ? styles.keep : undefined}>
          <h2 className={styles.sectionTitle}>当前用药</h2>
          {medicines.current.length === 0 ? (
            <p className={styles.none}>无</p>
          ) : (
            <table className={styles.table}>
              <thead>
                <tr>
                  <th>药品</th>
                  <th>剂量与用法</th>
                  <th>用药原因</th>
                  <th>近 {props.days} 天服药</th>
                </tr>
              </thead>
              <tbody>
                {medicines.current.map(({ plan, doseAndSchedule }) => (
                  <tr key={plan.id}>
                    <td>{plan.name}</td>
                    <td>{doseAndSchedule}</td>
                    <td className={styles.content}>{plan.reason}</td>
                    <td>{plan.as_needed ? "按需" : adherenceText(log, plan.id, start)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </div>
      </section>
      {medicines.stoppedRecently.length > 0 && (
        <section className={styles.section}>
          <div className={styles.keep}>
            <h2 className={styles.sectionTitle}>近 {STOPPED_DAYS} 天停用</h2>
            <table className={styles.table}>
              <thead>
                <tr>
                  <th>药品</th>
                  <th>剂量与用法</th>
                  <th>停用日期</th>
                  <th>停用原因</th>
                </tr>
              </thead>
              <tbody>
                {medicines.stoppedRecently.map(({ plan, doseAndSchedule }) => (
                  <tr key={plan.id}>
                    <td>{plan.name}</td>
                    <td>{doseAndSchedule}</td>
                    <td>{plan.stop_date}</td>
                    <td className={styles.content}>{plan.stop_reason}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </section>
      )}
      {medicines.records.length > 0 && (
        <RecordSection heading={UNPLANNED_RECORDS_HEADING} records={medicines.records} titleHeader="药品" contentHeader="用法与说明" />
      )}
    </>
  );
}

/** "体重：18.6 kg（2026-12-14）", or "体重：无记录". */
function DatedFact(props: { field: MeasurementField; measured: DatedValue | null }) {
  const { label, unit } = measurementRules[props.field];
  return (
    <span className={styles.fact}>
      <span className={styles.factLabel}>最近{label}：</span>
      {props.measured ? `${figure(props.measured.value)} ${unit}（${props.measured.date}）` : "无记录"}
    </span>
  );
}

/** A table of lab results: date (when `dated`), test, value with its flag, unit and range. */
function LabTable(props: { label: string; lines: readonly LabLine[]; dated: boolean }) {
  return (
    <table className={styles.table} aria-label={props.label}>
      <thead>
        <tr>
          {props.dated && <th>日期</th>}
          <th>项目</th>
          <th className={styles.num}>结果</th>
          <th>单位</th>
          <th>参考范围</th>
        </tr>
      </thead>
      <tbody>
        {props.lines.map((line, index) => (
          <tr key={`${line.date}-${line.label}-${index}`}>
            {props.dated && <td>{line.date}</td>}
            <td>{line.label}</td>
            <td className={styles.num}>{`${line.value}${flagMarks[line.flag] ? ` ${flagMarks[line.flag]}` : ""}`}</td>
            <td>{line.unit}</td>
            <td>{line.range}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

/**
 * The period's lab results, when the member has any: "近期化验异常" (each
 * flagged test's latest flagged result, with its date and range) and every
 * result as a table. `panels` null: they could not be read.
 */
function LabSections(props: { panels: readonly LabPanel[] | null; catalogue: LabCatalogue | null; start: string; today: string; days: number }) {
  const { panels, catalogue, start, today, days } = props;
  const labs = useMemo(() => (panels ? periodLabs(panels, catalogue, start, today) : null), [panels, catalogue, start, today]);
  if (labs === null) return <p className={styles.none}>未能读取化验结果</p>;
  if (labs.lines.length === 0) return null;
  return (
    <>
      <section className={styles.section}>
        <div className={styles.keep}>
          <h2 className={styles.sectionTitle}>近期化验异常</h2>
          {labs.abnormal.length === 0 ? (
            <p className={styles.none}>近 {days} 天的化验结果均在参考范围内</p>
          ) : (
            <LabTable label="近期化验异常" lines={labs.abnormal} dated />
          )}
        </div>
      </section>
      <section className={styles.section}>
        <h2 className={styles.sectionTitle}>近 {days} 天化验结果</h2>
        <LabTable label={`近 ${days} 天化验结果`} lines={labs.lines} dated />
      </section>
    </>
  );
}

/**
 * "就诊摘要": who the member is (a child's latest weight and height with
 * their dates), allergies first, current medications, the latest check-up,
 * vaccinations, every measurement taken in the period as a table and
 * charts (blood sugar per context), then the period's lab results.
 */
export function SummarySheet(props: {
  member: Profile;
  records: readonly MedicalRecord[];
  readings: readonly Reading[];
  /** The member's medicine plans and the dose log of (at least) the period. */
  plans?: readonly Medication[];
  doseLog?: readonly DoseLogEntry[];
  today: string;
  days: number;
  /** Changed to have the charts drawn again (after a print). */
  drawing?: number;
  /** The member's lab panels (null: they could not be read; left out: none) and the catalogue naming their tests. */
  labPanels?: readonly LabPanel[] | null;
  labCatalogue?: LabCatalogue | null;
}) {
  const { member, records, readings, today, days } = props;
  const start = periodStart(today, days);
  const data = useMemo(() => reportData(member, records, readings, today, start), [member, records, readings, today, start]);
  const charts = useMemo(() => summaryCharts(readings, today, start), [readings, today, start]);
  const checkup = data.latestCheckup;
  const bp = meanBloodPressure(data);
  const medicines = useMemo(() => reportMedicines(props.plans ?? [], records, today), [props.plans, records, today]);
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
      {data.growth && (
        <div className={styles.growth} aria-label="儿童体重身高">
          <DatedFact field="weight" measured={data.growth.weight} />
          <DatedFact field="height" measured={data.growth.height} />
        </div>
      )}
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

      {medicines.hasPlans ? (
        <PlanSections medicines={medicines} log={props.doseLog ?? []} start={start} days={days} />
      ) : (
        <RecordSection heading="当前用药" records={data.medications} titleHeader="药品" contentHeader="用法与说明" />
      )}

      <section className={styles.section}>
        <div className={styles.keep}>
          <h2 className={styles.sectionTitle}>最近体检</h2>
          {checkup ? (
            <div><strong>{checkup.title}</strong> · {checkup.date}{checkup.hospital && ` · ${checkup.hospital}`}{checkup.doctor && ` · ${checkup.doctor}`}</div>
          ) : (
            <p className={styles.none}>无记录</p>
          )}
        </div>
        {checkup?.content && <div className={styles.content}>{checkup.content}</div>}
      </section>

      <RecordSection heading="疫苗接种" records={data.vaccinations} titleHeader="疫苗" />

      <section className={styles.section}>
        <div className={styles.keep}>
          <h2 className={styles.sectionTitle}>近 {days} 天体征</h2>
          {bp !== "" && <p>平均血压 {bp} {measurementKinds.blood_pressure.unit}</p>}
          {data.measurements.length === 0 ? (
            <p className={styles.none}>这段时间没有体征记录</p>
          ) : (
            <table className={styles.table}>
              <thead>
                <tr><th>项目</th><th>单位</th><th className={styles.num}>次数</th><th className={styles.num}>最低</th><th className={styles.num}>最高</th><th className={styles.num}>平均</th><th className={styles.num}>超出范围</th></tr>
              </thead>
              <tbody>
                {data.measurements.map((row) => (
                  <tr key={row.label}>
                    <td>{row.label}</td>
                    <td>{row.unit}</td>
                    <td className={styles.num}>{row.stats.count}</td>
                    <td className={styles.num}>{figure(row.stats.min)}</td>
                    <td className={styles.num}>{figure(row.stats.max)}</td>
                    <td className={styles.num}>{figure(row.stats.mean)}</td>
                    <td className={styles.num}>{row.outOfRange ?? "—"}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </div>
        <div className={styles.charts}>
          {charts.map(({ chart, data: points }) => (
            <figure key={chart.label} className={styles.chartBox}>
              <figcaption className={styles.chartTitle}>{chart.label}（{chart.unit}）</figcaption>
              <TrendChart chartKind={chart} data={points} height={CHART_HEIGHT} interactive={false} ink drawing={props.drawing} summary={chartSummary(chart, points, `近${days}天`)} />
            </figure>
          ))}
        </div>
      </section>

      <LabSections panels={props.labPanels === undefined ? [] : props.labPanels} catalogue={props.labCatalogue ?? null} start={start} today={today} days={days} />
    </article>
  );
}
