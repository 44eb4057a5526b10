import { describe, expect, it } from "vitest";
import { readNumber } from "./numbers";
import { readDate } from "./dates";
import { readTime } from "./times";
import {
  celsiusFromFahrenheit,
  conversionLine,
  fromStored,
  looksFahrenheit,
  rememberUnit,
  rememberedUnit,
  toStored,
  unitById,
  unitChoices,
} from "./units";
import { dateProblem, readingProblems, timeProblem, unusualValues } from "./checks";
import { vital } from "../../testing/fake-core";

const notANumber = "请输入数字";
const notADate = "请按 年-月-日 填写日期，如 2026-03-08";
const notATime = "请输入有效的时间，如 08:00";

describe("typed numbers", () => {
  it.each([
    // text, decimal field, integer field
    ["", null, null],
    ["   ", null, null],
    ["120", 120, 120],
    ["１２０", 120, 120],
    ["　８０　", 80, 80],
    ["65.25", 65.25, 65],
    ["６５．２５", 65.25, 65],
    ["36。5", 36.5, 36],
    ["120.7", 120.7, 120],
    ["36.", 36, 36],
    [".5", 0.5, 0],
    ["007", 7, 7],
    ["-3.9", -3.9, -3],
    ["-0.5", -0.5, 0],
  ])("%j reads as %j in a decimal field and %j in an integer one", (text, decimal, integer) => {
    expect(readNumber(text, "decimal")).toEqual({ ok: true, value: decimal });
    expect(readNumber(text, "integer")).toEqual({ ok: true, value: integer });
  });

  it.each(["abc", "12abc", "1,5", "1，5", "1e2", "1.2.3", "-", ".", "120/80", "１２０斤", "0x10", "Infinity"])(
    "%j is refused, not read in part",
    (text) => {
      expect(readNumber(text, "decimal")).toEqual({ ok: false, problem: notANumber });
      expect(readNumber(text, "integer")).toEqual({ ok: false, problem: notANumber });
    },
  );
});

describe("typed dates", () => {
  it.each([
    ["", null],
    ["2024-03-08", "2024-03-08"],
    ["2024-3-8", "2024-03-08"],
    ["2024/3/8", "2024-03-08"],
    ["2024.3.8", "2024-03-08"],
    ["20240308", "2024-03-08"],
    ["2024年3月8日", "2024-03-08"],
    ["2024年03月08号", "2024-03-08"],
    ["2024 年 3 月 8 日", "2024-03-08"],
    ["２０２４年３月８日", "2024-03-08"],
    ["２０２４／３／８", "2024-03-08"],
    ["２０２４．３．８", "2024-03-08"],
    ["２０２４－０３－０８", "2024-03-08"],
    ["2024-02-29", "2024-02-29"],
    [" 1950-1-31 ", "1950-01-31"],
  ])("%j reads as %j", (text, date) => {
    expect(readDate(text)).toEqual({ ok: true, value: date });
  });

  it.each([
    ["2025-02-29", notADate],
    ["2024-13-01", notADate],
    ["2024-00-10", notADate],
    ["2024-04-31", notADate],
    ["2024-3", notADate],
    ["3/8/2024", notADate],
    ["2024年3月", notADate],
    ["昨天", notADate],
    ["2024-3-8 08:00", notADate],
    ["1026-03-08", "日期不能早于 1900 年"],
  ])("%j is refused: %s", (text, problem) => {
    expect(readDate(text)).toEqual({ ok: false, problem });
  });
});

describe("typed times", () => {
  it.each([
    ["", null],
    ["08:00", "08:00"],
    ["8:00", "08:00"],
    ["0800", "08:00"],
    ["800", "08:00"],
    ["2130", "21:30"],
    ["8", "08:00"],
    ["21.30", "21:30"],
    ["０８：００", "08:00"],
    ["２１３０", "21:30"],
    ["8点", "08:00"],
    ["8点半", "08:30"],
    ["8点整", "08:00"],
    ["8点15", "08:15"],
    ["8点15分", "08:15"],
    ["8时5分", "08:05"],
    ["八点", "08:00"],
    ["八点一刻", "08:15"],
    ["十点三刻", "10:45"],
    ["十二点二十五分", "12:25"],
    ["两点", "02:00"],
    ["下午3点", "15:00"],
    ["下午三点半", "15:30"],
    ["下午15点", "15:00"],
    ["下午12点", "12:00"],
    ["晚上9点", "21:00"],
    ["晚上 9 点", "21:00"],
    ["傍晚6点", "18:00"],
    ["上午10点", "10:00"],
    ["早上7点", "07:00"],
    ["中午12点", "12:00"],
    ["中午1点", "13:00"],
    ["凌晨2点", "02:00"],
    ["凌晨12点", "00:00"],
    ["０点", "00:00"],
  ])("%j reads as %j", (text, time) => {
    expect(readTime(text)).toEqual({ ok: true, value: time });
  });

  it.each(["24:00", "8:60", "2460", "12345", "8:5", "下午25点", "晚上12点", "凌晨9点", "上午13点", "8点61分", "早饭后", "三十点", "8pm", "9点钟"])(
    "%j is refused",
    (text) => {
      expect(readTime(text)).toEqual({ ok: false, problem: notATime });
    },
  );
});

describe("units", () => {
  const weight = unitChoices.weight!;
  const sugar = unitChoices.blood_sugar!;
  it.each([
    // choice, unit, typed, stored, shown back from the stored value, the line under the field
    [weight, "jin", 142, 71, 142, "142 斤 = 71 公斤"],
    [weight, "jin", 131.5, 65.75, 131.5, "131.5 斤 = 65.75 公斤"],
    [weight, "kg", 71, 71, 71, "71 公斤 = 71 公斤"],
    [sugar, "mg/dL", 126, 7, 126, "126 mg/dL = 7.0 mmol/L"],
    [sugar, "mg/dL", 100, 5.6, 100.8, "100 mg/dL = 5.6 mmol/L"],
    [sugar, "mg/dL", 90, 5, 90, "90 mg/dL = 5.0 mmol/L"],
    [sugar, "mmol/L", 7.8, 7.8, 7.8, "7.8 mmol/L = 7.8 mmol/L"],
  ])("%#: %s %s typed as %d is stored as %d and reads back as %d", (choice, id, typed, stored, back, line) => {
    const unit = unitById(choice, id);
    expect(unit.id).toBe(id);
    expect(toStored(typed, unit, choice)).toBe(stored);
    expect(fromStored(stored, unit, choice)).toBe(back);
    expect(conversionLine(typed, unit, choice)).toBe(line);
  });

  it("remembers the unit chosen for a field, and falls back to the stored unit", () => {
    const storage = new Map<string, string>();
    const store = { getItem: (key: string) => storage.get(key) ?? null, setItem: (key: string, value: string) => void storage.set(key, value) };
    expect(rememberedUnit("weight", weight, store).id).toBe("kg");
    rememberUnit("weight", unitById(weight, "jin"), store);
    expect(rememberedUnit("weight", weight, store).id).toBe("jin");
    expect(rememberedUnit("blood_sugar", sugar, store).id).toBe("mmol/L");
    storage.set("kinfolio.unit.blood_sugar", "grains");
    expect(rememberedUnit("blood_sugar", sugar, store).id).toBe("mmol/L");
    const broken = {
      getItem: (): string | null => {
        throw new Error("SecurityError");
      },
      setItem: () => {
        throw new Error("QuotaExceededError");
      },
    };
    expect(rememberedUnit("weight", weight, broken).id).toBe("kg");
    expect(() => rememberUnit("weight", unitById(weight, "jin"), broken)).not.toThrow();
  });

  it.each([
    [95.9, false, null],
    [96, true, 35.6],
    [98.6, true, 37],
    [101.3, true, 38.5],
    [104, true, 40],
    [108, true, 42.2],
    [108.1, false, null],
    [38.5, false, null],
  ])("a temperature of %d is °F: %s (%d °C)", (typed, fahrenheit, celsius) => {
    expect(looksFahrenheit(typed)).toBe(fahrenheit);
    if (celsius !== null) expect(celsiusFromFahrenheit(typed)).toBe(celsius);
  });
});

describe("checks before saving", () => {
  // 09:30 local time on 2026-03-08.
  const now = new Date(2026, 2, 8, 9, 30);

  it.each([
    ["2026-03-08", false, undefined],
    ["2026-03-07", false, undefined],
    ["2026-03-09", false, "日期不能晚于今天"],
    ["2027-01-01", false, "日期不能晚于今天"],
    ["2026年3月9日", false, "日期不能晚于今天"],
    ["２０２６／３／７", false, undefined],
    ["", false, "请填写日期"],
    ["", true, undefined],
    ["2026-02-30", true, notADate],
  ])("the date %j (optional: %s) has the problem %j", (value, optional, problem) => {
    expect(dateProblem(value, now, optional)).toBe(problem);
  });

  it.each([
    ["09:30", "2026-03-08", undefined],
    ["09:31", "2026-03-08", "时间不能晚于现在"],
    ["23:00", "2026-03-07", undefined],
    ["", "2026-03-08", undefined],
    ["25:00", "2026-03-07", notATime],
  ])("the time %j on %s has the problem %j", (value, date, problem) => {
    expect(timeProblem(value, date, now)).toBe(problem);
  });

  it.each([
    [{}, { measurements: "请至少填写一项测量值" }],
    [{ systolic: 120, diastolic: 80 }, {}],
    [{ oxygen_saturation: 97 }, {}],
    [{ temperature: 101.3 }, { temperature: "体温应在 30–45 °C 之间" }],
    [{ weight: 70, date: "2026-03-09" }, { date: "日期不能晚于今天" }],
    [{ weight: 70, time: "10:00" }, { time: "时间不能晚于现在" }],
    [{ weight: 70, time: "25:00" }, { time: notATime }],
    [{ date: "2026-3-32" }, { date: notADate, measurements: "请至少填写一项测量值" }],
  ])("a reading %j has the problems %j", (fields, problems) => {
    const empty = { height: null, weight: null, systolic: null, diastolic: null, heart_rate: null, blood_sugar: null };
    const reading = vital({ ...empty, temperature: null, oxygen_saturation: null, date: "2026-03-08", time: "", ...fields });
    expect(readingProblems(reading, now)).toEqual(problems);
  });

  it.each([
    // this reading's weight and height, the member's other readings, what is asked
    [{ weight: 66 }, [{ date: "2026-03-05", weight: 65 }], {}],
    [{ weight: 78 }, [{ date: "2026-03-05", weight: 65 }], {}],
    [{ weight: 79 }, [{ date: "2026-03-05", weight: 65 }], { weight: "确认数值？2026-03-05 记录为 65 kg，再按保存即存入" }],
    [{ weight: 51 }, [{ date: "2026-03-05", weight: 65 }], { weight: "确认数值？2026-03-05 记录为 65 kg，再按保存即存入" }],
    [{ weight: 142 }, [{ date: "2026-03-01", weight: 71 }], { weight: "确认数值？2026-03-01 记录为 71 kg，再按保存即存入" }],
    [{ weight: 142 }, [{ date: "2026-02-28", weight: 71 }], {}],
    [{ weight: 142 }, [{ date: "2026-03-15", weight: 71 }], { weight: "确认数值？2026-03-15 记录为 71 kg，再按保存即存入" }],
    // The nearest reading in date is the one compared.
    [
      { weight: 80 },
      [
        { date: "2026-03-02", weight: 60 },
        { date: "2026-03-07", weight: 79 },
      ],
      {},
    ],
    [{ weight: 80 }, [{ date: "2026-03-07", weight: null, height: 120 }], {}],
    [{ weight: 80 }, [{ id: "this", date: "2026-03-07", weight: 40 }], {}],
    [{ height: 150 }, [{ date: "2026-02-10", height: 120 }], { height: "确认数值？2026-02-10 记录为 120 cm，再按保存即存入" }],
    [{ height: 125 }, [{ date: "2026-02-10", height: 120 }], {}],
    [{ height: 150 }, [{ date: "2026-01-10", height: 120 }], {}],
  ])("%j beside %j asks %j", (fields, others, asked) => {
    const reading = vital({ id: "this", date: "2026-03-08", ...fields });
    const recent = others.map((other, index) => vital({ id: `r${index}`, ...other }));
    expect(unusualValues(reading, recent)).toEqual(asked);
  });
});
