import type { RecurringItem } from "../../types";
import { EditorDialog } from "../../components/EditorDialog";
import { SelectField, type SelectOption } from "../../components/SelectField";
import { TextField } from "../../components/TextField";
import { DateField } from "../../components/TypedField";
import { readDate } from "../../lib/input/dates";
import fields from "../../components/fields.module.css";
import { recurringSuggestions } from "../../lib/dueTexts";
import styles from "./DuePage.module.css";

const everyMonthsChoices = [1, 2, 3, 4, 6, 12, 18, 24, 36, 60];

/** The interval choices, with the item's own when it is not among them. */
function everyMonthsOptions(current: number): SelectOption[] {
  const months = everyMonthsChoices.includes(current) ? everyMonthsChoices : [...everyMonthsChoices, current].sort((a, b) => a - b);
  return months.map((value) => ({ value: String(value), label: value === 12 ? "每 12 个月（每年）" : `每 ${value} 个月` }));
}

const monthOptions: SelectOption[] = Array.from({ length: 12 }, (_, index) => ({
  value: String(index + 1),
  label: `${index + 1} 月`,
}));

const kindOptions: SelectOption[] = [
  { value: "interval", label: "按间隔（上次完成后）" },
  { value: "yearly", label: "每年固定月份" },
];

/** What keeps `item` from being saved, per field; empty when nothing does. */
export function recurringProblems(item: RecurringItem): Partial<Record<"title" | "start_date", string>> {
  const problems: Partial<Record<"title" | "start_date", string>> = {};
  if (item.title.trim() === "") problems.title = "请填写名称";
  const start = readDate(item.start_date);
  if (!start.ok) problems.start_date = start.problem;
  else if (start.value === null) problems.start_date = "请填写日期";
  return problems;
}

/**
 * The editor of a recurring item: its name (with 年度体检, 流感疫苗 and
 * 牙科检查 offered when adding), how it recurs (every N months after the
 * last time, or every year from the 1st of a month) and its first due date.
 */
export function RecurringEditor(props: {
  item: RecurringItem;
  adding: boolean;
  memberName: string;
  showProblems: boolean;
  onChange: (item: RecurringItem) => void;
  onCancel: () => void;
  onSave: () => void;
}) {
  const { item, onChange } = props;
  const problems = props.showProblems ? recurringProblems(item) : {};
  const yearly = item.in_month >= 1;
  return (
    <EditorDialog
      title={props.adding ? `为 ${props.memberName} 新增定期事项` : `编辑 ${props.memberName} 的定期事项`}
      width={460}
      onCancel={props.onCancel}
      onSave={props.onSave}
    >
      {props.adding && (
        <div className={styles.suggestions} role="group" aria-label="常用事项">
          {recurringSuggestions.map((suggestion) => (
            <button
              key={suggestion.title}
              type="button"
              className={styles.chip}
              aria-pressed={item.title === suggestion.title}
              onClick={() => onChange({ ...item, ...suggestion })}
            >
              {suggestion.title}
            </button>
          ))}
        </div>
      )}
      <TextField
        label="名称"
        placeholder="如 年度体检；添加标题含此名称的记录即算完成"
        value={item.title}
        problem={problems.title}
        onChange={(title) => onChange({ ...item, title })}
      />
      <div className={fields.columns2}>
        <SelectField
          label="周期"
          options={kindOptions}
          value={yearly ? "yearly" : "interval"}
          onChange={(kind) => onChange({ ...item, in_month: kind === "yearly" ? 9 : 0 })}
        />
        {yearly ? (
          <SelectField
            label="月份"
            options={monthOptions}
            value={String(item.in_month)}
            onChange={(month) => onChange({ ...item, in_month: Number(month) })}
          />
        ) : (
          <SelectField
            label="间隔"
            options={everyMonthsOptions(item.every_months)}
            value={String(item.every_months)}
            onChange={(months) => onChange({ ...item, every_months: Number(months) })}
          />
        )}
      </div>
      <DateField
        label="首次到期日（尚无记录时）"
        value={item.start_date}
        problem={problems.start_date}
        onChange={(start_date) => onChange({ ...item, start_date })}
      />
    </EditorDialog>
  );
}
